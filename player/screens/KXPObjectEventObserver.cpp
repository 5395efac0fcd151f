/*
 * Decides once per frame whether the game event chosen by the observer's model has happened and,
 * if so, acts on the interface screen shown now. Setting the model decodes its event type and
 * turns its time into seconds; the frame update then picks one branch by that type. Play counts
 * and the last section are looked at on the first update only, game over and the time-out on each
 * frame, and the score kinds share one comparison at the end. Switches go through requestSwitch,
 * which remembers the id of the screen that took one; a review request goes to KXServices instead.
 */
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
#include "player/services/KXServices.h"

KXPObjectEventObserver* KXPObjectEventObserver::create(const std::shared_ptr<KXModelObjectEventObserver>& model)
{
    if (!model) {
        return nullptr;
    }
    // Until autorelease the raw pointer is the sole owner, so a failed init has to delete the node
    // by hand.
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
                                       // The cast yields null for a model of another class, and
                                       // create turns that into a null node.
                                       return create(std::dynamic_pointer_cast<KXModelObjectEventObserver>(model));
                                   });
}

bool KXPObjectEventObserver::watchesGameOver(const KXPScreen* screen)
{
    if (screen == nullptr) {
        return false;
    }
    for (sg::SGNode* node : screen->nodeList()) {
        // The node list mixes kinds, so the cast filters out the others. The event type cached by
        // setModel is compared; an observer without a model holds kNone and never matches.
        auto* observer = dynamic_cast<KXPObjectEventObserver*>(node);
        if (observer != nullptr && observer->m_eventType == KXEventObserverEventType::kGameOver) {
            return true;
        }
    }
    return false;
}

void KXPObjectEventObserver::setModel(const std::shared_ptr<KXModelObjectEventObserver>& model)
{
    m_model = model;
    m_eventType = m_model ? eventObserverEventTypeFromText(m_model->eventType()) : KXEventObserverEventType::kNone;
    // The model keeps milliseconds while update subtracts seconds: a time of 2500 becomes 2.5. The
    // cast comes before the division, so fractions of a second survive.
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
    // Walks the sections in store order and remembers whether the start section was the latest one
    // met in its world. With sections 4, 5 and 6 in one world, starting at 6 ends the loop with
    // seen true; starting at 5 sets it at 5, and 6 then returns false. Sections of other worlds
    // are skipped and do not affect the answer.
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

// Relies on m_model being set, which update checks before it gets here.
void KXPObjectEventObserver::requestSwitch(KXPScreenUi* screen, int scoresOperation)
{
    // The same showing took a request before and is still here: that request led nowhere.
    if (m_requestedOn == screen->getId()) {
        return;
    }
    const int mode = m_model->pauseCurrentWorld() ? KXPScreenUi::SwitchAndPause : KXPScreenUi::SwitchAndUnpause;
    // A closing screen refuses the switch and keeps it for the end of its close; the request is made
    // again on every frame until the screen takes it.
    if (screen->scheduleSwitchScreen(m_model->name(), 0, m_model->restartOperation(), mode, scoresOperation)) {
        // Recorded only after the screen has accepted, so a refusal leaves the observer free to
        // ask again. Another screen has another id, which arms the observer anew without any
        // reset.
        m_requestedOn = screen->getId();
    }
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

    using Event = KXEventObserverEventType;
    const Event event = m_eventType;
    const float limit = m_model->limitNumber();
    const int snapshot = KXPScreensController::ScoresSnapshot;
    const bool firstUpdate = m_firstUpdate;

    switch (event) {
    case Event::kGameOver: {
        KXPScreenScene* scene = controller->currentSceneLayer();
        // The id test repeats the one in requestSwitch to keep the log line from being written on
        // each frame after the request was taken.
        if (scene != nullptr && scene->isGameOver() && m_requestedOn != screen->getId()) {
            playerLog("[KXPObjectEventObserver] Got Game OVER in observer");
            requestSwitch(screen, KXPScreensController::ScoresRollback);
        }
        return;
    }
    case Event::kSecondPlay:
    case Event::kRequestReview: {
        if (!firstUpdate) {
            return;
        }
        m_firstUpdate = false;
        KXPSettingsController* settings = KXPSettingsController::shared();
        // A screen without a model counts under the empty key; reading and incrementing use the
        // same key.
        const std::string key = screen->model() ? screen->model()->key() : std::string();
        const int count = settings->screenPlayedCount(key);
        if (event == Event::kSecondPlay) {
            if (m_model->isSecondPlayDue(count)) {
                requestSwitch(screen, snapshot);
            }
        } else if (m_model->isReviewDue(count)) {
            KXServices::shared()->requestReview();
        }
        // Incremented after the tests, so the count they saw leaves out the present showing: with
        // a stored count of 1, the model is asked about 1 and 2 is stored afterwards.
        settings->incrementScreenPlayedCount(key);
        return;
    }
    case Event::kLastScene: {
        if (!firstUpdate) {
            return;
        }
        m_firstUpdate = false;
        const int section = controller->startSectionId();
        // Ids below 1 mean no start section; the test also keeps a negative id from wrapping when
        // isLastSection casts it to unsigned.
        if (section >= 1 && isLastSection(section)) {
            playerLog("[KXPObjectEventObserver] Got \"Last Scene\" event in observer");
            requestSwitch(screen, snapshot);
        }
        return;
    }
    case Event::kTimeout:
        // Once at or below zero the time stays there, so the request is repeated until the screen
        // takes it. A model time of 0 fires on the first update.
        m_timeout -= dt;
        if (m_timeout <= 0.0f) {
            requestSwitch(screen, snapshot);
        }
        return;
    case Event::kNone:
        return;
    default:
        // Only the score kinds leave the first switch this way; the branches above have all
        // returned.
        break;
    }

    // Score limits: compared as floats.
    const KXPScoreEntry& current = KXPScoreStore::current();
    const KXPScoreEntry& global = KXPScoreStore::global();
    float value = 0.0f;
    const char* what = "";
    switch (event) {
    case Event::kScoreSessionDistance:
        value = current.distance.current;
        what = "session distance";
        break;
    case Event::kScoreSessionPoints:
        value = static_cast<float>(current.points.current);
        what = "session points";
        break;
    case Event::kScoreSessionCoins:
        // Coins are read from the global entry in all three coin cases, unlike distance and
        // points, which come from the current one.
        value = static_cast<float>(global.coins.current);
        what = "session coins";
        break;
    case Event::kScoreTotalDistance:
        value = current.distance.total;
        what = "total distance";
        break;
    case Event::kScoreTotalPoints:
        value = static_cast<float>(current.points.total);
        what = "total points";
        break;
    case Event::kScoreTotalCoins:
        value = static_cast<float>(global.coins.total);
        what = "total coins";
        break;
    case Event::kScoreBestDistance:
        value = current.distance.best;
        what = "best distance";
        break;
    case Event::kScoreBestPoints:
        value = static_cast<float>(current.points.best);
        what = "best points";
        break;
    // Best coins is the fallback: an event type added to the enum without a case in either switch
    // would be compared as best coins.
    default:
        value = static_cast<float>(global.coins.best);
        what = "best coins";
        break;
    }
    // Reaching the limit is enough: with a limit of 100, a value of 100 triggers. A limit of 0 is
    // met by a score of 0 on the first update.
    if (value >= limit && m_requestedOn != screen->getId()) {
        playerLog("[KXPObjectEventObserver] an event observer got %s limit", what);
        requestSwitch(screen, snapshot);
    }
}
