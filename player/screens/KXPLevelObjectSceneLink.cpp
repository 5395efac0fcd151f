/*
 * Carries teleport and scene-switch requests from level objects to the game scene through a small
 * adapter, so those objects need only an abstract interface. registerLevelObjects installs sceneOf
 * as the source; each call of sceneOf looks the scene up afresh and wraps it in a new adapter,
 * which passes its calls straight on.
 */
#include "player/screens/KXPLevelObjectSceneLink.h"

#include <memory>
#include <string>
#include <vector>

#include "player/objects/KXPLevelObjectScene.h"
#include "player/objects/KXPObjectAssetGatekeeper.h"
#include "player/objects/KXPObjectAssetLogic.h"
#include "player/objects/KXPObjectAssetPath.h"
#include "player/objects/KXPObjectAssetScreenJump.h"
#include "player/objects/KXPObjectAssetTeleport.h"
#include "player/screens/KXPScreenScene.h"

namespace {

// The scene's own operations behind the level objects' interface; holds no reference of its own
// (made per question, used at once).
class SceneLink : public KXPLevelObjectScene {
public:
    explicit SceneLink(KXPScreenScene* scene)
        : m_scene(scene)
    {
    }

    std::vector<KXPObject*> teleportsOfGroup(float groupId) override { return m_scene->teleportsOfGroup(groupId); }
    void queueTeleport(KXPObject* object, KXPObject* teleport) override { m_scene->queueTeleport(object, teleport); }
    void switchScene(const std::string& name, bool pause, int restartOperation, int scoresOperation) override
    {
        m_scene->switchScene(name, pause, restartOperation, scoresOperation);
    }

private:
    // Not owned: keeping the shared pointer to a link keeps the link alive but not the scene, so a
    // link must not outlast the scene.
    KXPScreenScene* m_scene;
};

} // namespace

namespace KXPLevelObjectSceneLink {

void registerLevelObjects()
{
    KXPObjectAssetLogic::registerAssetClass();
    KXPObjectAssetGatekeeper::registerAssetClass();
    KXPObjectAssetPath::registerAssetClass();
    KXPObjectAssetTeleport::registerAssetClass();
    KXPObjectAssetScreenJump::registerAssetClass();
    KXPLevelObjectScene::setSource(&sceneOf);
}

std::shared_ptr<KXPLevelObjectScene> sceneOf(sg::SGNode* from)
{
    KXPScreenScene* scene = KXPScreenScene::sceneAbove(from);
    // Callers must test for null, since the node may be outside a scene.
    return scene != nullptr ? std::make_shared<SceneLink>(scene) : nullptr;
}

} // namespace KXPLevelObjectSceneLink
