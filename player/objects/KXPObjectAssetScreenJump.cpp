/*
 * Turns a character's touch into a single scene switch, spread over separate steps. The contact
 * filters the toucher and requests state 1; once setState receives that state it looks up the
 * model and the game scene, hands over the switch and requests state 0. The class keeps no data of
 * its own, so everything the switch needs is read from the model at that moment.
 */
#include "player/objects/KXPObjectAssetScreenJump.h"

#include "description/models/objects/KXModelObjectScreenJump.h"
#include "player/objects/KXPLevelObjectScene.h"
#include "player/progress/KXPChoices.h"

namespace {

// Restart bits of a switch: per-game reset and scores taken back.
constexpr int kRestartPerGame = 2;
constexpr int kRestartScores = 4;

} // namespace

KXPObjectAssetScreenJump::KXPObjectAssetScreenJump(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypeTriggerAsset);
    m_collisionKind = kCharacterCollision;
}

KXPObjectAssetScreenJump* KXPObjectAssetScreenJump::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* jump = new KXPObjectAssetScreenJump(model);
    jump->autorelease();
    return jump;
}

void KXPObjectAssetScreenJump::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectScreenJump::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

std::shared_ptr<KXModelObjectScreenJump> KXPObjectAssetScreenJump::screenJumpModel() const
{
    return std::dynamic_pointer_cast<KXModelObjectScreenJump>(m_model);
}

int KXPObjectAssetScreenJump::restartOperation(const std::string& function)
{
    switch (startOptionFromText(function)) {
    case KXPStartOption::kStartKeepScores:
        return kRestartPerGame;
    case KXPStartOption::kStartCheckpointJump:
        return 0;
    case KXPStartOption::kStartFull:
        break;
    }
    // A full restart, and any value the cases above do not return for, gives 2 | 4 = 6.
    return kRestartPerGame | kRestartScores;
}

void KXPObjectAssetScreenJump::createPhysicsBody(b2World* world, bool mayOmit)
{
    // The base call comes first because the sensor change works on the body it makes. As a sensor
    // the body reports touches without blocking the character.
    KXPObjectAsset::createPhysicsBody(world, mayOmit);
    makeBodyFloatingSensor();
}

void KXPObjectAssetScreenJump::beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld)
{
    (void)contact;
    (void)fromWorld;
    if (other == nullptr) {
        return;
    }
    const int type = other->getType();
    const int state = other->getState();
    // The type is a set of bits, so a copied character carries both the character bit and the copy
    // bit; the second test turns it away.
    if ((type & KXPObjectTypeCharacter) == 0 || (type & KXPObjectTypeSpawnedCopy) != 0 ||
        state == KXPObjectStateDying || state == KXPObjectStateRemoved) {
        return;
    }
    // Box2D calls this during the world step, when bodies cannot be made or destroyed, so a scene
    // switch must not start from here.
    requestState(KXPObjectStateActive);
}

void KXPObjectAssetScreenJump::setState(int state)
{
    KXPObjectAsset::setState(state);
    if (state != KXPObjectStateActive) {
        return;
    }
    const std::shared_ptr<KXModelObjectScreenJump> model = screenJumpModel();
    const std::shared_ptr<KXPLevelObjectScene> scene = KXPLevelObjectScene::above(this);
    if (model && scene) {
        scene->switchScene(model->name(), model->pauseCurrentWorld(), restartOperation(model->function()),
                           kScoresSnapshot);
    }
    // Requested even when no model or scene was found; otherwise the jump would stay in state 1.
    requestState(KXPObjectStateIdle);
}
