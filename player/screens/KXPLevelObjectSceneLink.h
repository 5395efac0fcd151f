#pragma once

#include <memory>

class KXPLevelObjectScene;
namespace sg {
class SGNode;
}

// Connects the level objects of player/objects (logic triggers, gatekeepers, paths, teleports and
// screen jumps) to the game scene: registers their asset classes with the asset factory and installs
// the scene source of teleports and screen jumps, which finds the KXPScreenScene above an object by
// walking up its parents. Main thread only.
namespace KXPLevelObjectSceneLink {

// Once per process (later calls register again, harmlessly).
void registerLevelObjects();

// The scene source of teleports and screen jumps: the game scene above the node; null outside
// every game scene.
std::shared_ptr<KXPLevelObjectScene> sceneOf(sg::SGNode* from);

} // namespace KXPLevelObjectSceneLink
