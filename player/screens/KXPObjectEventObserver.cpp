#include "player/screens/KXPObjectEventObserver.h"

#include "description/models/objects/KXModelObjectEventObserver.h"
#include "description/models/screens/KXBaseModelScreen.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "player/screens/KXPTransitionState.h"
#include "player/services/KXServices.h"

KXPObjectEventObserver* KXPObjectEventObserver::create(const std::shared_ptr<KXModelObjectEventObserver>& model)
{
    if (!model) {
        return nullptr;
    }
    auto* observer = new KXPObjectEventObserver();
    if (!observer->init()) {
        delete observer;
        return nullptr;
    }
    observer->setModel(model);
    observer->autorelease();
    return observer;
}

void KXPObjectEventObserver::registerKind()
{
    KXPScreen::registerNodeBuilder(KXModelObjectEventObserver::staticType(),
                                   [](const std::shared_ptr<KXModelObject>& model, KXPScreen*) -> sg::SGNode* {
                                       return create(std::dynamic_pointer_cast<KXModelObjectEventObserver>(model));
                                   });
}

void KXPObjectEventObserver::setModel(const std::shared_ptr<KXModelObjectEventObserver>& model)
{
    m_model = model;
    m_timeout = m_model ? static_cast<float>(m_model->time()) / 1000.0f : 0.0f;
}

bool KXPObjectEventObserver::isLastSection(int sectionId)
{
    KXModelController* store = KXModelController::shared();
    const std::shared_ptr<KXModelLevelSection> start =
        store->getModel<KXModelLevelSection>(static_cast<std::uint32_t>(sectionId));
    if (!start) {
        return false;
    }
    const KXModel::Pointer world = start->parent();
    if (!world) {
        return false;
    }
    bool seen = false;
    for (const std::shared_ptr<KXModelLevelSection>& section : store->getModels<KXModelLevelSection>()) {
        const KXModel::Pointer parent = section->parent();
        if (!parent || parent->id() != world->id()) {
            continue;
        }
        if (seen) {
            return false;
        }
        seen = section->id() == start->id();
    }
    return seen;
}

void KXPObjectEventObserver::requestSwitch(KXPScreenUi* screen, int scoresOperation)
{
    // The same showing took a request before and is still here: that request led nowhere.
    if (m_requestedOn == screen->getId()) {
        return;
    }
    if (screen->transitionState() == KXPTransitionStateClose) {
        return;
    }
    m_requestedOn = screen->getId();
    const int mode = m_model->pauseCurrentWorld() ? KXPScreenUi::SwitchAndPause : KXPScreenUi::SwitchAndUnpause;
    screen->scheduleSwitchScreen(m_model->name(), 0, m_model->restartOperation(), mode, scoresOperation);
}

void KXPObjectEventObserver::update(float dt)
{
    // A screen taken off the stage earlier in this frame (a rebuilt interface) may still pass its
    // update on: its observers no longer act for the screen shown now.
    if (!m_model || !isRunning()) {
        return;
    }
    KXPScreensController* controller = KXPScreensController::shared();
    KXPScreenUi* screen = controller->currentUiScreen();
    if (screen == nullptr) {
        return;
    }
    // Kept alive to the end of the frame: a switch may take the screen, and this observer, away.
    retain();
    autorelease();

    const std::string& event = m_model->eventType();
    const float limit = m_model->limitNumber();
    const int snapshot = KXPScreensController::ScoresSnapshot;
    const bool firstUpdate = m_firstUpdate;

    if (event == "kGameOver") {
        KXPScreenScene* scene = controller->currentSceneLayer();
        if (scene != nullptr && scene->isGameOver() && m_requestedOn != screen->getId()) {
            playerLog("[KXPObjectEventObserver] Got Game OVER in observer");
            requestSwitch(screen, KXPScreensController::ScoresRollback);
        }
    } else if (event == "kSecondPlay" || event == "kRequestReview") {
        if (!firstUpdate) {
            return;
        }
        m_firstUpdate = false;
        KXPSettingsController* settings = KXPSettingsController::shared();
        const std::string key = screen->model() ? screen->model()->key() : std::string();
        const int count = settings->screenPlayedCount(key);
        if (event == "kSecondPlay") {
            if (m_model->isSecondPlayDue(count)) {
                requestSwitch(screen, snapshot);
            }
        } else if (m_model->isReviewDue(count)) {
            KXServices::shared()->requestReview();
        }
        settings->incrementScreenPlayedCount(key);
    } else if (event == "kLastScene") {
        if (!firstUpdate) {
            return;
        }
        m_firstUpdate = false;
        const int section = controller->startSectionId();
        if (section >= 1 && isLastSection(section)) {
            playerLog("[KXPObjectEventObserver] Got \"Last Scene\" event in observer");
            requestSwitch(screen, snapshot);
        }
    } else if (event == "kTimeout") {
        m_timeout -= dt;
        if (m_timeout <= 0.0f) {
            requestSwitch(screen, snapshot);
        }
    } else {
        // Score limits: compared as floats.
        struct Limit {
            const char* event;
            const char* what;
        };
        static const Limit kLimits[] = {
            {"kScoreSessionDistance", "session distance"}, {"kScoreSessionPoints", "session points"},
            {"kScoreSessionCoins", "session coins"},       {"kScoreTotalDistance", "total distance"},
            {"kScoreTotalPoints", "total points"},         {"kScoreTotalCoins", "total coins"},
            {"kScoreBestDistance", "best distance"},       {"kScoreBestPoints", "best points"},
            {"kScoreBestCoins", "best coins"},
        };
        const Limit* found = nullptr;
        for (const Limit& entry : kLimits) {
            if (event == entry.event) {
                found = &entry;
            }
        }
        if (found == nullptr) {
            return;
        }
        const KXPScoreEntry& current = KXPScoreStore::current();
        const KXPScoreEntry& global = KXPScoreStore::global();
        float value = 0.0f;
        const std::string name(found->event);
        if (name == "kScoreSessionDistance") {
            value = current.distance.current;
        } else if (name == "kScoreSessionPoints") {
            value = static_cast<float>(current.points.current);
        } else if (name == "kScoreSessionCoins") {
            value = static_cast<float>(global.coins.current);
        } else if (name == "kScoreTotalDistance") {
            value = current.distance.total;
        } else if (name == "kScoreTotalPoints") {
            value = static_cast<float>(current.points.total);
        } else if (name == "kScoreTotalCoins") {
            value = static_cast<float>(global.coins.total);
        } else if (name == "kScoreBestDistance") {
            value = current.distance.best;
        } else if (name == "kScoreBestPoints") {
            value = static_cast<float>(current.points.best);
        } else {
            value = static_cast<float>(global.coins.best);
        }
        if (value >= limit && m_requestedOn != screen->getId()) {
            playerLog("[KXPObjectEventObserver] an event observer got %s limit", found->what);
            requestSwitch(screen, snapshot);
        }
    }
}
