#pragma once

#include <string>

#include "engine/math/SGPoint.h"

class b2World;
class KXPObject;

namespace sg {
class SGNode;
}

// What a powerup asks of the game scene it plays in. The screens layer installs a source that finds
// the game scene above a powerup (KXPObjectAssetPowerup::setSceneSource); without one, or outside a
// game scene, a powerup runs without scene effects (its rewards and animations still happen).
// Main thread only.
class KXPPowerupScene {
public:
    virtual ~KXPPowerupScene() = default;

    // The scene's Box2D world; may be null.
    virtual b2World* world() = 0;
    // The camera layer the scene's game objects live in; may be null.
    virtual sg::SGNode* cameraLayer() = 0;
    // A powerup of that "Powerup Type" in state 1 other than except, or null.
    virtual KXPObject* findActivePowerup(const std::string& kind, KXPObject* except) = 0;
    virtual void setMagnetActive(bool active) = 0;
    virtual void flash(float duration) = 0;
    virtual void shake(float strength) = 0;
    virtual void killAllEnemies() = 0;
    // Records the checkpoint of the current world at the position (camera-layer space).
    virtual void storeCheckpoint(const sg::SGPoint& position, int sectionId) = 0;
    // Restart bits applied at the start of the next frame.
    virtual void scheduleGameRestart(int operation) = 0;
    virtual void activateNextCheckpoint() = 0;
    virtual void showEndScreen() = 0;
};
