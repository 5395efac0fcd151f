#pragma once

#include <memory>

class KXPPowerupScene;
namespace sg {
class SGNode;
}

// Connects the powerups of player/objects to the game scene they play in: registers the powerup
// asset class with the asset factory and installs the powerups' scene source, which finds the
// KXPScreenScene above a powerup by walking up its parents. Main thread only.
namespace KXPPowerupSceneLink {

// Once per process (later calls register again, harmlessly).
void registerPowerups();

// The powerups' scene source: the game scene above the node; null outside every game scene.
std::shared_ptr<KXPPowerupScene> sceneOf(sg::SGNode* from);

} // namespace KXPPowerupSceneLink
