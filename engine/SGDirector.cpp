/*
 * Sets up and hands out the one director, which holds a counted reference to a scheduler and an
 * action manager. The scheduler drives the action manager's update, so init builds the scheduler
 * first and then registers the manager with it.
 */
#include "engine/SGDirector.h"

#include "engine/SGActionManager.h"
#include "engine/SGPoolManager.h"
#include "engine/SGScheduler.h"

#include <climits>

namespace sg {

namespace {

SGDirector* s_sharedDirector = nullptr;

} // namespace

SGDirector* SGDirector::sharedDirector() {
    if (!s_sharedDirector) {
        // The pointer is stored before init runs, so a call to sharedDirector from within init
        // gets this same object instead of creating a second one.
        s_sharedDirector = new SGDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

SGDirector::~SGDirector() {
    if (m_actionManager) {
        m_actionManager->release();
    }
    if (m_scheduler) {
        m_scheduler->release();
    }
}

bool SGDirector::init() {
    m_winSize = SGSize();
    m_scheduler = new SGScheduler();
    m_actionManager = new SGActionManager();
    m_scheduler->scheduleUpdateForTarget(m_actionManager, INT_MIN, false);
    SGPoolManager::sharedPoolManager()->push();
    return true;
}

SGScheduler* SGDirector::getScheduler() {
    return m_scheduler;
}

void SGDirector::setScheduler(SGScheduler* scheduler) {
    if (scheduler == m_scheduler) {
        return;
    }
    // Retaining before releasing keeps the new object alive even if the old one held the last
    // other reference to it.
    if (scheduler) {
        scheduler->retain();
    }
    if (m_scheduler) {
        m_scheduler->release();
    }
    m_scheduler = scheduler;
}

SGActionManager* SGDirector::getActionManager() {
    return m_actionManager;
}

void SGDirector::setActionManager(SGActionManager* actionManager) {
    if (actionManager == m_actionManager) {
        return;
    }
    if (actionManager) {
        actionManager->retain();
    }
    if (m_actionManager) {
        m_actionManager->release();
    }
    m_actionManager = actionManager;
}

} // namespace sg
