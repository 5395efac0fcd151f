/*
 * Switches the frame loop on and off with one flag, which starting the animation clears after
 * restarting the delta measurement.
 */
#include "engine/director/SGDisplayLinkDirector.h"

#include "engine/director/SGApplication.h"
#include "engine/base/SGPoolManager.h"

namespace sg {

void SGDisplayLinkDirector::setAnimationInterval(double interval) {
    m_animationInterval = interval;
    if (!m_stopped) {
        // Passing through startAnimation hands the new interval to the application; a stopped
        // director only stores it until its next start.
        stopAnimation();
        startAnimation();
    }
}

void SGDisplayLinkDirector::stopAnimation() {
    m_stopped = true;
}

void SGDisplayLinkDirector::startAnimation() {
    restartDeltaTime();
    m_stopped = false;
    if (SGApplication* application = SGApplication::sharedApplication()) {
        application->setAnimationInterval(m_animationInterval);
    }
}

void SGDisplayLinkDirector::mainLoop() {
    if (m_stopped) {
        return;
    }
    drawScene();
    SGPoolManager::sharedPoolManager()->pop();
}

} // namespace sg
