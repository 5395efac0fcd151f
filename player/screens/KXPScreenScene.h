#pragma once

#include <cfloat>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/math/SGPoint.h"
#include "player/screens/KXPScreen.h"

class b2World;
class KXBaseModelObject;
class KXModelGeneralSettings;
class KXModelLevelSection;
class KXModelLinker;
class KXModelObject;
class KXPContactListener;
struct KXPCheckpoint;
class KXPGameFieldCamera;
class KXPGameplaySettings;
class KXPInputController;
class KXPObject;
class KXPObjectAsset;
class KXPSceneNavigation;

namespace sg {
class GLESDebugDraw;
class SGArray;
class SGScene;
class SGSprite;
}

// The game layer of a world: owns the world's Box2D world (with its contact listener and debug
// drawer), the game-field camera under which every game object lives, its own input controller, the
// background layers, the interface screen shown over the game and the queues that move creations
// and teleports out of the world step. Its own per-frame timer runs the whole gameplay frame: camera,
// one world step at 1/60 x time warp, object updates and removal, game speed, distance, level
// generation, magnet, flash and shake, teleports, object creation and the death countdown.
// The world outlives every game object: the scene tears its camera down before deleting it.
// Main thread only.
class KXPScreenScene : public KXPScreen {
public:
    // Restart bits (applied at the start of the next frame).
    enum RestartOperation : int {
        kRestartPerGame = 2,
        kRestartScores = 4,
        kRestartInterface = 8,
    };

    // A teleport waiting for the end of the frame; the object is retained while queued.
    struct KXPTeleportRequest {
        KXPObject* object = nullptr;
        float damping = 0.0f;
        float velocityX = 0.0f;
        float velocityY = 0.0f;
        KXPObject* teleport = nullptr;
    };
    // Objects of a placed level section still to be created (filled by the level builder).
    struct KXPSectionCreation {
        std::shared_ptr<KXModelLevelSection> section;
        sg::SGPoint offset;
        std::size_t next = 0;
        // Every node made for the section so far (retained; released when the section completes).
        sg::SGArray* objects = nullptr;
    };

    static constexpr int kInterfaceZOrder = 10000;
    static constexpr float kFrameStep = 1.0f / 60.0f;
    static constexpr float kNoProjection = -FLT_MAX;
    static constexpr int kMaxCreationsPerFrame = 20;
    static constexpr int kChildTouchLayerTag = 77;

    // Allocates, initialises for the current scene name; autoreleased, or null when init fails.
    // Registers the runtime classes of characters, units, level objects, powerups and visual effects with
    // the asset factory; once per hooks generation (KXPObjectAsset::resetHooks starts a new one).
    static void registerAssetClasses();
    // The mirrors' gone hook: the running game scene (if any) forgets the mirror.
    static void forgetGoneMirror(KXPObject* mirror);
    // The nearest game scene among the node's ancestors; null for a node outside every game scene.
    static KXPScreenScene* sceneAbove(sg::SGNode* node);
    static KXPScreenScene* create();
    // A new scene holding a new layer as its child with tag 0; null when no layer was made.
    static sg::SGScene* scene();
    // The same for a world name (made the current scene name for the build): the screens
    // controller's world-scene factory.
    static sg::SGScene* createScene(const std::string& worldName);

    // Where the scene asks for names and interface screens; null goes back to none.
    static void setNavigation(KXPSceneNavigation* navigation);
    static KXPSceneNavigation* navigation();

    // Resets the score entries that the screen model's score component names.
    static void applyScoreReset(sg::SGNode* screenNode);

    ~KXPScreenScene() override;

    // --- engine and screen operations ---
    bool init() override;
    // Enters the stage, starts the frame timer and resets the scene.
    void onEnter() override;
    // Stops the frame timer.
    void onExit() override;
    void update(float dt) override;
    // Captures every mirror's reflection (a drawing of the scene per mirror, the interface hidden),
    // then draws the scene.
    void visit() override;
    void setTouchEnabled(bool enabled) override;
    void keyBackClicked() override;
    void keyUp(int keyCode) override;
    // The highlight, its press and its moves are the interface screen's.
    void holdHighlightedButton(const sg::SGPressRecord::Holder& key) override;
    void pressHighlightedButton(const sg::SGPressRecord::Holder& key) override;
    void moveHighlight(int direction) override;
    bool isBannerDue() override;
    std::shared_ptr<KXBaseModelScreen> screenModelForName(const std::string& name) override;
    KXPScreenScene* asScreenScene() override { return this; }
    // A powerup taken from the inventory: made on the field and collected at once by the first
    // controlled character (KXPObjectAssetPowerup::useInScene); nothing for a null model.
    void usePowerup(const std::shared_ptr<KXModelAssetPowerup>& powerup, bool aboveCharacter) override;
    // A plain button's screen jump, done by the screens controller.
    void startFromButton(const std::shared_ptr<KXModelObjectButton>& button) override;
    // A screen jump through a port of the world node, done by the screens controller.
    void switchScene(const std::string& name, bool pause, int restartOperation, int scoresOperation);
    void resumeFromChildScreen() override;

    // --- added operations ---
    // Object updates and removal, game speed, distance, level generation, background, magnet.
    virtual void postPhysicsStep(float dt);
    virtual void resume();
    // The pad action of the key held down by it, unless the run is paused: then the interface screen
    // in front takes the key alone.
    void keyDown(int keyCode) override;
    // Lets go of the pad action the key holds down, without the key-up's highlight, press or back.
    void keyCancelled(int keyCode) override;

    // Restart, death and game over.
    // Applied at the start of the first frame after the interface screen's close (at once without
    // one) in which the world runs; a pause, a trip to the background or another interface screen
    // in between only puts it off. 0 is none.
    virtual void scheduleGameRestart(int operation);
    // Runs a request of the world (a restart, a scene switch) after the interface screen's close, at
    // once without one. The scene keeps it: when the screen goes or takes another action before its
    // close ends (a pause, a trip to the background, another interface screen), the request runs in
    // the first frame in which the world runs. A newer request replaces one still waiting; a reset of
    // the play drops it.
    void runAfterInterfaceClose(std::function<void()> request);
    virtual void applyRestart(int operation);
    // Enters (true) or leaves (false) game over.
    virtual void endGame(bool over);
    // Rebuilds the play: clears the field, places the start (and checkpoint) sections, resets the
    // frame values, scores and game speed, makes the start characters and saves.
    virtual void resetScene();
    // The checkpoint powerup: stores the current world's checkpoint and snapshots the scores.
    void storeCheckpoint(const sg::SGPoint& position, int sectionId);
    // The end-of-game powerup: submits the score and presents the world behind the "End" port.
    void showEndScreen();
    // Back at the world's "UI" interface (unpaused) when the interface stack could be reset.
    void resetToPlayInterface();

    // Level sections and object creation.
    // The section to place at the distance; null for none.
    virtual std::shared_ptr<KXModelLevelSection> chooseNextSection(float distance);
    // Queues the section's objects for creation; returns the distance the section takes (0: none).
    virtual float addLevelSection(const std::shared_ptr<KXModelLevelSection>& section, float distance);
    // Creates up to the limit of objects of the front queued section.
    virtual void processCreationQueue(int limit);
    // Re-makes the linkers of a teleported object's model around the new object.
    virtual void remakeLinkers(KXPObjectAsset* object);
    // Indices into the level-section list of the sections allowed at the distance, in list order.
    std::vector<std::size_t> candidateSections(bool useCooldown, float distance) const;
    // Serves the front queued section, 20 children at most; true when it completed or the queue was
    // empty, false when it still has children left (it then waits at the back of the queue).
    bool processObjectCreationQueue();
    // One game object of the model on the game field, moved by the offset; null when none is made
    // (a character outside the start section with checkStart, a checkpoint already reached).
    KXPObjectAsset* createObject(const std::shared_ptr<KXBaseModelObject>& model, int sectionId,
                                 const sg::SGPoint& offset, bool checkStart);
    // Hangs B on A (text, moving or spawning B) or joins them with a revolute joint.
    void linkObjects(const std::shared_ptr<KXModelLinker>& linker, KXPObject* objectA, KXPObject* objectB);
    // The first level section becomes the start section; its objects are made at once.
    void placeStartSection();
    // Starting placement, first half: the start section(s) placed and created at nextSectionAt.
    void placeInitialSections();
    // Starting placement, second half: sections up to the horizon, the queue drained, characters made.
    void fillGenerationHorizon();
    // The characters of the init sections of the start section's world, unless some are controlled.
    void createStartCharacters(int startSectionId);
    // Activates the nearest checkpoint powerup ahead, making it from a later section when needed.
    void activateNextCheckpoint();
    // The unactivated checkpoint powerup ahead with the smallest gameplay distance (the camera when
    // node is null); null when none.
    KXPObjectAsset* findCheckpointPowerup(sg::SGNode* node = nullptr);
    const std::vector<KXPSectionCreation>& creationQueue() const { return m_creationQueue; }
    const std::vector<std::shared_ptr<KXModelLevelSection>>& levelSections() const { return m_levelSections; }

    // --- services to game objects and interface screens ---
    b2World* world() const { return m_world; }
    KXPGameFieldCamera* camera() const { return m_camera; }
    KXPInputController* inputController() const { return m_inputController; }
    KXPScreen* interfaceScreen() const { return m_interfaceScreen; }
    bool isPaused() const { return m_paused; }
    bool isGameOver() const { return m_gameOver; }
    // Whether the death countdown holds the interface in front: from its first step until the run's
    // end or a new play gives the controls back, while the world runs or is about to (under a pause
    // the countdown stands still, and the screen in front is the player's way back to it). Every
    // screen that comes in front is held by this before it enters, draws or takes input.
    bool countdownHoldsInterface() const { return m_countdownHold && !m_paused; }
    // Sets the run's pause state at once; the game objects, sounds and ads follow once the frame's
    // updates are over (asked between frames, at the next frame's start).
    void setPauseRequest(bool pause);
    // Sets the run's pause state and brings the game objects, sounds and ads to it at once.
    void setPaused(bool pause);
    void shake(float strength);
    void flash(float duration);
    void setMagnetActive(bool active) { m_magnetActive = active; }
    bool isMagnetActive() const { return m_magnetActive; }
    void killAllEnemies();
    KXPObject* findActivePowerup(const std::string& kind, KXPObject* except);
    std::vector<KXPObject*> teleportsOfGroup(float groupId);
    void queueTeleport(KXPObject* object, KXPObject* teleport);
    void placeSpawnedObject(KXPObject* object, sg::SGNode* spawner);
    // A new object of the model under the camera, placed on the target's transform when given;
    // null when none can be made (and for a character left without a body).
    KXPObjectAsset* recreateObjectAt(const std::shared_ptr<KXBaseModelObject>& model, sg::SGNode* target);
    void addMirror(KXPObject* mirror);
    void removeMirror(KXPObject* mirror);
    void pauseGame(sg::SGObject* sender);
    void restartButtonAction(sg::SGObject* sender);
    void rebuildInterface();
    void popInterface();
    // Applies the deletion rule: sets state 5 on an object wholly behind or beside the view.
    void removeIfOutsideDeletionArea(KXPObject* object);

    // --- read-outs ---
    const std::vector<KXPTeleportRequest>& teleportQueue() const { return m_teleportQueue; }
    const std::vector<KXPObject*>& mirrors() const { return m_mirrors; }
    sg::SGArray* backgroundLayers() const { return m_backgroundLayers; }
    float lastProjection() const { return m_lastProjection; }
    float gameOverDelay() const { return m_gameOverDelay; }
    float speedSlowdown() const { return m_speedSlowdown; }
    float generationHorizon() const { return m_generationHorizon; }
    float nextSectionAt() const { return m_nextSectionAt; }
    float shakeTime() const { return m_shakeTime; }
    float flashTime() const { return m_flashTime; }
    sg::SGSprite* flashSprite() const { return m_flashSprite; }
    bool isPlayInterface(const std::string& name) const { return m_playInterfaceNames.count(name) != 0; }
    // Where the interface that shows the end of the game stands on the interface stack: the one in
    // front when the game ended, or the one that took the place of a screen watching for the end;
    // -1 while the game is not over. A screen above it was reached from it.
    int endInterfaceIndex() const { return m_endInterfaceIndex; }

protected:
    KXPScreenScene();

    // Pauses or resumes the animation objects of the subtree, children first.
    static void setObjectsPaused(sg::SGNode* node, bool pause);
    void pauseObjectsAndSounds(bool pause);
    // Brings the game objects and channel-1 sounds to the run's pause state (showAds on resuming
    // them); nothing when they already stand so.
    void settleObjectsPause();
    // Adds the interface screen for the name as the child at z 10000; false when none was made.
    bool addInterfaceScreen(const std::string& name);
    void buildBackgroundLayers();
    void processTeleportQueue();
    void runDeathCountdown(float dt);
    // Takes the screen's controls when the countdown holds the interface (countdownHoldsInterface).
    void holdForCountdown(KXPScreen* screen);
    // Runs the request waiting for the interface screen's close, once; nothing when none waits.
    void runInterfaceCloseRequest();
    void countDistance();
    void applyMagnet();
    // Deletes the world after every game object has given its body back.
    void releaseWorld();
    // Places the sections around the current checkpoint and puts characters and camera back.
    void restoreCheckpoint(const KXPCheckpoint& checkpoint);
    // Runs the creation queue until it is empty or stops shrinking.
    void drainCreationQueue(const char* logLine);
    // The view's room beyond the design area in the game direction (0 in a view of the design's
    // shape); added to the horizon at every reset.
    float spareViewAhead() const;
    // Every powerup object on the field, at any depth, to the dying state.
    void endPowerups();
    // Serves the front queued section, at most limit (at least 1) children.
    bool serveCreationQueue(int limit);
    // Creates one child model of a queued section into its record.
    void createSectionChild(const std::shared_ptr<KXModelObject>& model, KXPSectionCreation& record);
    // Activates a completed section's objects and joins its linkers.
    void completeSection(KXPSectionCreation& record);
    // Releases every record's object array and empties the queue.
    void clearCreationQueue();

    KXPGameFieldCamera* m_camera = nullptr;
    std::shared_ptr<KXModelGeneralSettings> m_generalSettings;
    KXPGameplaySettings* m_gameplay = nullptr;
    b2World* m_world = nullptr;
    KXPContactListener* m_contactListener = nullptr;
    sg::GLESDebugDraw* m_debugDraw = nullptr;
    sg::SGArray* m_backgroundLayers = nullptr;
    KXPInputController* m_inputController = nullptr;
    std::vector<std::shared_ptr<KXModelLevelSection>> m_levelSections;
    float m_nextSectionAt = 0.0f;
    float m_generationHorizon = 0.0f;
    KXPScreen* m_interfaceScreen = nullptr;
    // The run's one pause state, set at once by whoever pauses or resumes the run.
    bool m_paused = false;
    bool m_gameOver = false;
    bool m_magnetActive = false;
    // The restart the frame applies next, once the world runs; 0 is none.
    int m_pendingRestart = 0;
    // The world's request waiting for the interface screen's close (runAfterInterfaceClose); empty
    // when none.
    std::function<void()> m_interfaceCloseRequest;
    // Whether the game objects and channel-1 sounds stand paused: what was last done to them. It
    // follows m_paused through settleObjectsPause alone, once per change: at once where the run is
    // paused or resumed through setPaused (the pause button and keys, the trip to the background, a
    // screen jump, a resume) or by stepping back to a play interface (rebuildInterface), else
    // (setPauseRequest) at the end of the frame's updates, before it is drawn, and at the start of
    // the world's next update, before anything of that frame waits for the world to run; a pause
    // undone within the frame then pauses nothing and shows no ad. Read by nothing else.
    bool m_objectsPaused = false;
    // Whether a settle at the end of the frame's updates is queued (setPauseRequest).
    bool m_settleQueued = false;
    float m_speedSlowdown = 0.0f;
    float m_gameOverDelay = 0.0f;
    // Set at the death countdown's first step; cleared only where the run's end or a new play gives
    // the controls back.
    bool m_countdownHold = false;
    float m_shakeTime = 0.0f;
    float m_flashTime = 0.0f;
    float m_flashDuration = 0.0f;
    sg::SGSprite* m_flashSprite = nullptr;
    std::vector<KXPTeleportRequest> m_teleportQueue;
    std::vector<KXPSectionCreation> m_creationQueue;
    std::vector<KXPObject*> m_mirrors;
    std::unordered_set<std::string> m_playInterfaceNames;
    int m_endInterfaceIndex = -1;
    float m_lastProjection = kNoProjection;

private:
    // Stretches the flash over the window's whole visible area, which may reach beyond the design.
    void coverWindowWithFlash();

    KXPScreenScene(const KXPScreenScene&) = delete;
    KXPScreenScene& operator=(const KXPScreenScene&) = delete;
};
