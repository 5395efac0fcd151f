#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KXPObject;

namespace sg {
class SGNode;
}

// What teleports and screen jumps ask of the game scene they play in. The screens layer installs a
// source that finds the game scene above a node (setSource); without one, or outside a game scene,
// these objects do nothing. Main thread only.
class KXPLevelObjectScene {
public:
    using Source = std::function<std::shared_ptr<KXPLevelObjectScene>(sg::SGNode* from)>;

    virtual ~KXPLevelObjectScene() = default;

    // The teleports directly on the game field whose "Group ID" equals the value, in child order.
    virtual std::vector<KXPObject*> teleportsOfGroup(float groupId) = 0;
    // The object re-made at the target teleport after the physics step.
    virtual void queueTeleport(KXPObject* object, KXPObject* teleport) = 0;
    // Follows the world node's port of that name (see KXPScreensController::switchScene).
    virtual void switchScene(const std::string& name, bool pause, int restartOperation, int scoresOperation) = 0;

    static void setSource(Source source);
    static bool hasSource();
    static const Source& source();
    // The game scene above the node through the installed source; null without one.
    static std::shared_ptr<KXPLevelObjectScene> above(sg::SGNode* node);
};
