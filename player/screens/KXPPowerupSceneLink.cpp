#include "player/screens/KXPPowerupSceneLink.h"

#include <memory>
#include <string>

#include "description/models/assets/KXModelAssetPowerup.h"
#include "player/objects/KXPObjectAssetPowerup.h"
#include "player/objects/KXPPowerupScene.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPScreenScene.h"

namespace {

// The scene's own operations behind the powerups' interface; holds no reference of its own (made
// per question, used at once).
class PowerupSceneLinkObject : public KXPPowerupScene {
public:
    explicit PowerupSceneLinkObject(KXPScreenScene* scene)
        : m_scene(scene)
    {
    }

    b2World* world() override { return m_scene->world(); }
    sg::SGNode* cameraLayer() override { return m_scene->camera(); }
    KXPObject* findActivePowerup(const std::string& kind, KXPObject* except) override
    {
        return m_scene->findActivePowerup(kind, except);
    }
    void setMagnetActive(bool active) override { m_scene->setMagnetActive(active); }
    void flash(float duration) override { m_scene->flash(duration); }
    void shake(float strength) override { m_scene->shake(strength); }
    void killAllEnemies() override { m_scene->killAllEnemies(); }
    void storeCheckpoint(const sg::SGPoint& position, int sectionId) override
    {
        m_scene->storeCheckpoint(position, sectionId);
    }
    void scheduleGameRestart(int operation) override { m_scene->scheduleGameRestart(operation); }
    void activateNextCheckpoint() override { m_scene->activateNextCheckpoint(); }
    void showEndScreen() override { m_scene->showEndScreen(); }

private:
    KXPScreenScene* m_scene;
};

} // namespace

namespace KXPPowerupSceneLink {

void registerPowerups()
{
    KXPObjectAssetPowerup::registerAssetClass();
    KXPObjectAssetPowerup::setSceneSource(&sceneOf);
}

std::shared_ptr<KXPPowerupScene> sceneOf(sg::SGNode* from)
{
    KXPScreenScene* scene = KXPScreenScene::sceneAbove(from);
    return scene != nullptr ? std::make_shared<PowerupSceneLinkObject>(scene) : nullptr;
}

} // namespace KXPPowerupSceneLink

// A powerup taken from the inventory by a button: made, collected by the first controlled
// character and activated at once on the game field.
void KXPScreenScene::usePowerup(const std::shared_ptr<KXModelAssetPowerup>& powerup, bool aboveCharacter)
{
    KXPObjectAssetPowerup::useInScene(powerup, aboveCharacter, m_camera, m_world);
}
