#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/sound/KXSound.h"
#include "audio/sound/KXSoundChannel.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/objects/KXModelObjectButtonPowerup.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "description/models/screens/KXBaseModelScreen.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/nodes/SGScene.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPObjectBackgroundLayer.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPCheckpoint.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXPWholeCount.h"
#include "player/progress/KXSwitchStates.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPSceneNavigation.h"
#include "player/screens/KXPObjectButtonPurchase.h"
#include "player/screens/KXPObjectEventObserver.h"
#include "player/screens/KXPScreenScene.h"
#include "player/services/KXServices.h"

namespace {

constexpr int kEndScoresOperation = 0;
// How far ahead of the camera's start a reset places sections in a view of the design's shape.
constexpr float kGenerationHorizon = 1400.0f;

void saveProgress()
{
    KXPSettingsController::shared()->save();
}

void clearCheckpoint()
{
    if (KXPCheckpoint* checkpoint = KXPCheckpointStore::current()) {
        *checkpoint = KXPCheckpoint();
    }
}

// current := saved copy's current (0 without one) for distance, points and coins.
void rollBackCurrent(KXPScoreEntry& entry)
{
    entry.rollback();
}

template <class T>
T positivePart(T value)
{
    return value > T() ? value : T();
}

// The play's scores leave the global entry: both entries back to their saved values, the world's
// share taken out of the global one (never below 0), the world's entry zeroed and the global
// entry's copies made current.
void takeBackPlayScores()
{
    KXPScoreEntry& global = KXPScoreStore::global();
    KXPScoreEntry& world = KXPScoreStore::current();
    rollBackCurrent(global);
    if (&world == &global) {
        return;
    }
    rollBackCurrent(world);
    global.distance.current = positivePart(global.distance.current - world.distance.current);
    global.points.current = positivePart(global.points.current - world.points.current);
    global.coins.current = positivePart(global.coins.current - world.coins.current);
    world.distance.current = 0.0f;
    world.points.current = 0;
    world.coins.current = 0;
    world.snapshot();
    global.snapshot();
}

void submitScoreWhenAuthenticated()
{
    KXServices* services = KXServices::shared();
    if (services->isGameCenterAuthenticated()) {
        services->submitScore();
    }
}

void collectPowerups(sg::SGNode* node, std::vector<KXPObject*>& powerups)
{
    if (sg::SGArray* children = node->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            collectPowerups(static_cast<sg::SGNode*>(children->objectAtIndex(i)), powerups);
        }
    }
    auto* object = dynamic_cast<KXPObject*>(node);
    if (object != nullptr && (object->getType() & KXPObjectTypePowerup) != 0) {
        powerups.push_back(object);
    }
}

} // namespace

void KXPScreenScene::scheduleGameRestart(int operation)
{
    runAfterInterfaceClose([this, operation] { m_pendingRestart = operation; });
}

void KXPScreenScene::applyRestart(int operation)
{
    if (operation == 0) {
        return;
    }
    const std::shared_ptr<KXModelComponentHealth> health =
        m_inputController != nullptr ? m_inputController->characterHealth() : nullptr;
    if ((operation & kRestartPerGame) != 0) {
        KXPObjectButtonPurchase::relockPerGamePurchases();
        clearCheckpoint();
        if (health) {
            health->livesLeft = health->lives();
        }
    }
    if ((operation & kRestartScores) != 0) {
        takeBackPlayScores();
    }
    if (health && health->livesLeft == 0) {
        health->livesLeft = health->lives();
    }
    // A scene that is not running is rebuilt when it is entered.
    if (KXPScreen::currentScreen() == this) {
        KXSwitchStates::clear();
        m_gameOver = false;
        resetScene();
        showAds();
        if ((operation & kRestartInterface) != 0) {
            resetToPlayInterface();
        }
    }
    setButtonsVisible(true);
    saveProgress();
}

void KXPScreenScene::resetToPlayInterface()
{
    KXPSceneNavigation* nav = navigation();
    if (nav == nullptr || !nav->resetUiStack()) {
        return;
    }
    m_playInterfaceNames.clear();
    setPaused(false);
    rebuildInterface();
}

void KXPScreenScene::endGame(bool over)
{
    if (over && m_gameOver) {
        return;
    }
    if (!over) {
        m_gameOver = false;
        resetScene();
        showAds();
        return;
    }
    if (m_inputController != nullptr) {
        if (std::shared_ptr<KXModelComponentHealth> health = m_inputController->characterHealth()) {
            health->livesLeft = health->livesLeft > 0 ? health->livesLeft - 1 : 0;
            if (health->livesLeft >= 1) {
                scheduleGameRestart(kRestartInterface);
                return;
            }
        }
    }
    m_gameOver = true;
    m_endInterfaceIndex = navigation() != nullptr ? navigation()->currentInterfaceIndex() : -1;
    setObjectsPaused(m_camera, true);
    submitScoreWhenAuthenticated();
    endPowerups();
    saveProgress();
    KXSwitchStates::clear();
    m_countdownHold = false;
    if (m_interfaceScreen != nullptr && navigation() != nullptr) {
        // A screen that watches for the end leads on to the end screen by itself and takes no more
        // input. Any other (one that a screen jump or an observer opened over the running world, a
        // heads-up display with no end screen) gets back what the countdown took from it, and only
        // that: the player's way on is there.
        navigation()->setInterfaceControlsEnabled(m_interfaceScreen,
                                                  !KXPObjectEventObserver::watchesGameOver(m_interfaceScreen));
    }
}

void KXPScreenScene::endPowerups()
{
    if (m_camera == nullptr) {
        return;
    }
    std::vector<KXPObject*> powerups;
    collectPowerups(m_camera, powerups);
    for (KXPObject* powerup : powerups) {
        powerup->setState(KXPObjectStateDying);
    }
}

void KXPScreenScene::restartButtonAction(sg::SGObject* sender)
{
    (void)sender;
    KXPObjectButtonPurchase::relockPerGamePurchases();
    KXSwitchStates::clear();
    clearCheckpoint();
    KXPScoreEntry& world = KXPScoreStore::current();
    world.distance.current = 0.0f;
    world.points.current = 0;
    world.coins.current = 0;
    world.snapshot();
    rollBackCurrent(KXPScoreStore::global());
    resetScene();
}

void KXPScreenScene::resetScene()
{
    if (m_inputController != nullptr) {
        m_inputController->reset();
    }
    if (m_camera != nullptr) {
        m_camera->resetFrame();
        m_camera->setPosition(sg::SGPoint(0.0f, 0.0f));
        m_camera->setFollowFactor(1.0f);
    }
    m_speedSlowdown = 0.0f;
    m_lastProjection = kNoProjection;
    KXPSettingsController* settings = KXPSettingsController::existing();
    m_gameOverDelay = selectedCharacterGameOverDelay(settings != nullptr ? settings->selectedCharacter() : 0);
    flash(0.0f);
    shake(0.0f);

    // The game field is emptied but for the background layers; removed objects end in state 5.
    if (m_camera != nullptr) {
        std::vector<sg::SGNode*> removed;
        if (sg::SGArray* children = m_camera->getChildren()) {
            for (unsigned int i = 0; i < children->count(); ++i) {
                auto* child = static_cast<sg::SGNode*>(children->objectAtIndex(i));
                auto* object = dynamic_cast<KXPObject*>(child);
                if (object == nullptr || object->getType() != KXPObjectTypeBackground) {
                    removed.push_back(child);
                }
            }
        }
        for (sg::SGNode* child : removed) {
            child->retain();
            child->removeFromParentAndCleanup(true);
        }
        for (sg::SGNode* child : removed) {
            if (auto* object = dynamic_cast<KXPObject*>(child)) {
                object->setState(KXPObjectStateRemoved);
            }
            child->release();
        }
    }
    // Creations still queued belonged to the field just cleared: their records let go of their objects.
    clearCreationQueue();
    if (m_backgroundLayers != nullptr) {
        for (unsigned int i = 0; i < m_backgroundLayers->count(); ++i) {
            static_cast<KXPObjectBackgroundLayer*>(m_backgroundLayers->objectAtIndex(i))->reset();
        }
    }
    if (m_inputController != nullptr) {
        m_inputController->clearMotorJoints();
        m_inputController->clearActionObjects();
    }
    for (const std::shared_ptr<KXModelLevelSection>& section : m_levelSections) {
        if (section && section->cooldownCounter() >= 1) {
            section->setCooldownCounter(section->cooldownCounter() - 1);
        }
    }
    KXSound::stopAll(kKXSoundChannelGame, false);
    // A pause asked for before the reset (the game-over screen's switch, say) must not outlive it:
    // whichever button restarts the world, the rebuilt world runs.
    // The field's objects are new and the game's sounds stopped: nothing stands paused.
    m_paused = m_objectsPaused = false;
    // A restart or switch still to come was asked for by the play this reset replaces.
    m_pendingRestart = 0;
    m_interfaceCloseRequest = nullptr;
    m_gameOver = false;
    m_endInterfaceIndex = -1;
    m_nextSectionAt = 0.0f;
    m_generationHorizon = kGenerationHorizon + spareViewAhead();
    // The speed comes before anything of the new play is made: the runner's first update already
    // moves at it, so a first play, a retry and a replay start alike.
    if (m_gameplay != nullptr) {
        m_gameplay->setCurrentGameSpeed(m_gameplay->gameSpeedMin());
    }
    // The interface in front gets back what the countdown of the play before took from it: a restart
    // that keeps the interface (one with no earlier screen to step back to) does not build it anew.
    m_countdownHold = false;
    if (m_interfaceScreen != nullptr && navigation() != nullptr) {
        navigation()->setInterfaceControlsEnabled(m_interfaceScreen, true);
    }

    placeInitialSections();
    KXPCheckpoint* checkpoint = KXPCheckpointStore::current();
    if (checkpoint != nullptr && (checkpoint->position.x != 0.0f || checkpoint->position.y != 0.0f)) {
        // A copy: placing sections may store a checkpoint again.
        const KXPCheckpoint stored = *checkpoint;
        restoreCheckpoint(stored);
    }
    rollBackCurrent(KXPScoreStore::current());
    rollBackCurrent(KXPScoreStore::global());
    m_magnetActive = false;

    // Powerups refilled at every start up to their button's "Max Refill".
    KXModelController* store = KXModelController::shared();
    KXPSettingsController* progress = KXPSettingsController::shared();
    for (const auto& button : store->getModels<KXModelObjectButtonPowerup>()) {
        if (!button->refillAtStart() || !KXBaseModelScreen::screenWithChild(button)) {
            continue;
        }
        const std::shared_ptr<KXModelAssetPowerup> powerup = store->getModel<KXModelAssetPowerup>(button->powerupId());
        if (powerup && KXPWholeCount::above(button->maxRefill(), progress->inventoryCount(powerup))) {
            progress->setInventoryCount(powerup, button->maxRefillCount());
        }
    }

    fillGenerationHorizon();
    if (m_camera != nullptr && m_camera->model()) {
        m_camera->setFollowFactor(m_camera->model()->cameraSmooth());
    }
    saveProgress();
}

float KXPScreenScene::spareViewAhead() const
{
    // The room a window of another shape than the design shows beyond the design area, on the side
    // the game runs to: sections must be placed beyond it, or they appear inside the view.
    const sg::SGPoint spare = sg::SGDirector::sharedDirector()->getDesignOriginOffset();
    const sg::SGPoint d = m_gameplay != nullptr ? m_gameplay->gameplayDirection() : sg::SGPoint(1.0f, 0.0f);
    return std::max(0.0f, std::fabs(d.x) * spare.x + std::fabs(d.y) * spare.y);
}

void KXPScreenScene::drainCreationQueue(const char* logLine)
{
    playerLog("%s", logLine);
    // Every call serves a section; one that completes (or an empty queue) answers true.
    while (!processObjectCreationQueue()) {
    }
}

void KXPScreenScene::restoreCheckpoint(const KXPCheckpoint& checkpoint)
{
    const float before = m_nextSectionAt;
    m_nextSectionAt = checkpoint.placementDistance;
    std::shared_ptr<KXModelLevelSection> leading = chooseNextSection(checkpoint.placementDistance - 100.0f);
    if (leading && !leading->initSection()) {
        m_nextSectionAt -= leading->width();
        addLevelSection(leading, m_nextSectionAt);
        m_nextSectionAt += leading->width();
    }
    drainCreationQueue("updaing object creation queue");

    std::shared_ptr<KXModelLevelSection> reached;
    for (const std::shared_ptr<KXModelLevelSection>& section : m_levelSections) {
        if (section && static_cast<long long>(section->id()) == checkpoint.sectionId) {
            reached = section;
            break;
        }
    }
    if (reached && !reached->initSection()) {
        addLevelSection(reached, m_nextSectionAt);
        m_nextSectionAt += reached->width();
    } else {
        // The checkpoint's section is gone: the play goes on from the distance before it.
        m_nextSectionAt = before;
    }
    drainCreationQueue("updaing object creation queue");

    if (m_inputController != nullptr) {
        m_inputController->placeCharacters(checkpoint.position);
    }
    const sg::SGPoint& offset = checkpoint.cameraOffset;
    playerLog("Restore Camera Positon: %f %f", static_cast<double>(offset.x), static_cast<double>(offset.y));
    if (m_camera != nullptr) {
        m_camera->setPosition(offset);
    }
    m_generationHorizon += std::sqrt(offset.x * offset.x + offset.y * offset.y);
    if (m_backgroundLayers != nullptr) {
        for (unsigned int i = 0; i < m_backgroundLayers->count(); ++i) {
            auto* layer = static_cast<sg::SGNode*>(m_backgroundLayers->objectAtIndex(i));
            layer->setPosition(layer->getPosition() - offset);
        }
    }
    if (m_camera != nullptr && m_inputController != nullptr) {
        m_camera->setTarget(m_inputController->trackedPoint());
    }
}

void KXPScreenScene::storeCheckpoint(const sg::SGPoint& position, int sectionId)
{
    KXPCheckpoint* checkpoint = KXPCheckpointStore::current();
    if (checkpoint == nullptr) {
        return;
    }
    for (const std::shared_ptr<KXModelLevelSection>& section : m_levelSections) {
        if (section && static_cast<long long>(section->id()) == sectionId) {
            checkpoint->placementDistance = section->placementOffset();
            break;
        }
    }
    checkpoint->position = position;
    checkpoint->sectionId = sectionId;

    // The camera offset that puts the checkpoint where this world's start was, measured along the
    // game direction: minus the foot of the perpendicular from v onto the direction line.
    const sg::SGPoint start = m_inputController != nullptr ? KXPInputController::initialTrackedPoint(m_levelSections)
                                                           : sg::SGPoint(0.0f, 0.0f);
    const sg::SGPoint v(position.x - start.x, position.y - start.y);
    sg::SGPoint d = m_gameplay != nullptr ? m_gameplay->gameplayDirection() : sg::SGPoint(1.0f, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 0.0f) {
        d = sg::SGPoint(d.x / length, d.y / length);
    }
    const double ax = 0.00001;
    const double ay = 0.0;
    const double bx = 100000000.0 * d.x;
    const double by = 100000000.0 * d.y;
    const double f = (by - ay) / (bx - ax);
    const double c0 = ay - ax * f;
    const double g = (v.x + v.y * f - f * c0) / (f * f + 1.0);
    const double h = (c0 + f * v.x + v.y * f * f) / (f * f + 1.0);
    checkpoint->cameraOffset = sg::SGPoint(static_cast<float>(-g), static_cast<float>(-h));

    KXPScoreStore::current().snapshot();
    KXPScoreStore::global().snapshot();
    saveProgress();
}

void KXPScreenScene::showEndScreen()
{
    submitScoreWhenAuthenticated();
    KXPSceneNavigation* nav = navigation();
    if (nav == nullptr) {
        return;
    }
    if (sg::SGScene* scene = nav->openSceneConnection("End", kEndScoresOperation)) {
        presentScene(scene);
    }
}
