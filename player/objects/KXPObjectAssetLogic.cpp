/*
 * Lets a trigger area change a unit that begins touching it. beginContact filters the other object
 * by type, asset id and operation, then applies the modifiers in turn: linear velocity, angular
 * velocity, position, rotation and scale. Units with linear movement are changed through their own
 * move vector and rotation speed, others through their Box2D body. Since this runs while the world
 * is stepping, position and rotation are only queued on the unit.
 */
#include "player/objects/KXPObjectAssetLogic.h"

#include <cmath>
#include <string>

#include "description/models/assets/KXModelAsset.h"
#include "description/models/objects/KXBaseModelObjectLogic.h"
#include "description/models/objects/KXModelObjectLogic.h"
#include "player/objects/KXPObjectAssetUnit.h"

namespace {

// Box2D units of a move vector component: points per 1/32 s.
constexpr float kVelocityToBody = KXPObjectAsset::kMetresPerPoint * 32.0f;
// One 32nd: a rotation modifier of 64 becomes 2 radians per second on a body.
constexpr float kRotationToBody = 0.03125f;

// Whether the operation with that modifier changes anything: adding 0 and multiplying by 1 do not.
bool changes(KXLogicAffectOperation operation, float modifier)
{
    switch (operation) {
    case KXLogicAffectOperation::kAdd:
        return modifier != 0.0f;
    case KXLogicAffectOperation::kMultiply:
        return modifier != 1.0f;
    case KXLogicAffectOperation::kReplace:
        return true;
    case KXLogicAffectOperation::kNone:
        break;
    }
    return false;
}

// A zero velocity does not wake the body, so stopping a sleeping unit leaves it asleep.
void wakeWhenMoving(b2Body* body, const b2Vec2& velocity)
{
    if (velocity.x != 0.0f || velocity.y != 0.0f) {
        body->SetAwake(true);
    }
}

} // namespace

KXPObjectAssetLogic::KXPObjectAssetLogic(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypeTriggerAsset);
    m_collisionKind = kCharacterCollision;
    m_destroyKind = kDestroyNo;
    m_linearMovement = false;
    m_objectType = kPlatformObjectType;
    m_sleepKind = kNoSleep;
}

KXPObjectAssetLogic* KXPObjectAssetLogic::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* trigger = new KXPObjectAssetLogic(model);
    trigger->autorelease();
    return trigger;
}

void KXPObjectAssetLogic::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectLogic::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

std::shared_ptr<KXBaseModelObjectLogic> KXPObjectAssetLogic::logicModel() const
{
    // Null when there is no model or it is of another type; beginContact then does nothing.
    return std::dynamic_pointer_cast<KXBaseModelObjectLogic>(m_model);
}

bool KXPObjectAssetLogic::castsShadow()
{
    return false;
}

void KXPObjectAssetLogic::createPhysicsBody(b2World* world, bool mayOmit)
{
    KXPObjectAsset::createPhysicsBody(world, mayOmit);
    // Has to follow the base call, since it alters the body made there.
    makeBodyFloatingSensor();
}

float KXPObjectAssetLogic::applyOperation(KXLogicAffectOperation operation, float value, float modifier)
{
    switch (operation) {
    case KXLogicAffectOperation::kAdd:
        return value + modifier;
    case KXLogicAffectOperation::kMultiply:
        return value * modifier;
    case KXLogicAffectOperation::kReplace:
        return modifier;
    case KXLogicAffectOperation::kNone:
        break;
    }
    return value;
}

void KXPObjectAssetLogic::beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld)
{
    (void)contact;
    (void)fromWorld;
    const std::shared_ptr<KXBaseModelObjectLogic> logic = logicModel();
    // The type is a set of bits, so the unit bit is tested by itself and other bits may be set as
    // well.
    if (!logic || !other || (other->getType() & KXPObjectTypeUnit) == 0) {
        return;
    }
    const std::shared_ptr<KXModelAsset> asset = other->assetModel();
    if (!asset || asset->id() != logic->affectedAssetId()) {
        return;
    }
    const KXLogicAffectOperation op = logicAffectOperationFromText(logic->affectOperation());
    // Leaving here means that in the branches below an operation which is neither add nor multiply
    // must be replace.
    if (op == KXLogicAffectOperation::kNone) {
        return;
    }
    b2Body* body = other->getBody();
    // A missing body counts as static. The angular branch relies on this: it tests only isStatic
    // before it uses the body.
    const bool isStatic = body == nullptr || body->GetType() == b2_staticBody;

    // Linear velocity, per component present.
    if (logic->hasLinearVelocityModifier()) {
        const sg::SGPoint m = logic->linearVelocityModifier();
        const bool hasX = logic->hasLinearVelocityModifierX();
        const bool hasY = logic->hasLinearVelocityModifierY();
        // A unit with linear movement is driven by its move vector, so the change goes there and
        // its body is left alone.
        if (other->hasLinearMovement()) {
            sg::SGPoint v = other->moveVector();
            if (hasX) {
                v.x = applyOperation(op, v.x, m.x);
            }
            if (hasY) {
                v.y = applyOperation(op, v.y, m.y);
            }
            other->setMoveVector(v);
        } else if (body != nullptr) {
            const b2Vec2 current = body->GetLinearVelocity();
            // The body's velocity is brought into move vector units first, so one modifier means
            // the same for both kinds of unit. At 20 points per metre the factor is 1.6: a body at
            // 3.2 reads as 2, adding 1 makes 3, and 4.8 is written back.
            sg::SGPoint v(current.x / kVelocityToBody, current.y / kVelocityToBody);
            if (hasX) {
                v.x = applyOperation(op, v.x, m.x);
            }
            if (hasY) {
                v.y = applyOperation(op, v.y, m.y);
            }
            const b2Vec2 result(v.x * kVelocityToBody, v.y * kVelocityToBody);
            // A static body has no velocity to set, and an infinite or NaN result would spoil the
            // simulation, so in both cases the old velocity stays.
            if (!isStatic && std::isfinite(result.x) && std::isfinite(result.y)) {
                body->SetLinearVelocity(result);
                wakeWhenMoving(body, result);
            }
        }
    }

    // Angular velocity.
    if (logic->hasAngularVelocityModifier()) {
        const float a = logic->angularVelocityModifier();
        if (other->hasLinearMovement()) {
            // An operation without effect is left out, so the setter is not called for nothing.
            if (changes(op, a)) {
                other->setRotationSpeed(applyOperation(op, other->rotationSpeed(), a));
            }
        } else if (!isStatic && changes(op, a)) {
            const float w = body->GetAngularVelocity();
            float result = w;
            if (op == KXLogicAffectOperation::kAdd) {
                // Adding and replacing convert the modifier to the body's unit, but a factor has
                // no unit and is used as it is. From w = 1, adding 32 gives 2, multiplying by 2
                // gives 2 and replacing with 32 gives 1.
                result = w + a * kRotationToBody;
            } else if (op == KXLogicAffectOperation::kMultiply) {
                result = w * a;
            } else {
                result = a * kRotationToBody;
            }
            if (std::isfinite(result)) {
                body->SetAngularVelocity(result);
                if (result != 0.0f) {
                    body->SetAwake(true);
                }
            }
        }
    }

    // Position and rotation wait for the unit's next update.
    if (auto* unit = dynamic_cast<KXPObjectAssetUnit*>(other)) {
        const sg::SGPoint p = logic->positionModifier();
        // A replaced position is read in the trigger's own placement unless it is a world position.
        const sg::SGPoint placed = logic->position(0, 0.0f);
        // How far the trigger stands from the place its model gives. If the model says x = 100 and
        // the trigger is at 300, the shift is 200, and a replacement x of 50 sends the unit to
        // 250.
        const sg::SGPoint shift = logic->worldSpace() ? sg::SGPoint(0.0f, 0.0f)
                                                      : sg::SGPoint(getPositionX() - placed.x, getPositionY() - placed.y);
        if (logic->hasPositionModifierX() && changes(op, p.x)) {
            // The shift belongs to replacing alone, because an added distance or a factor does not
            // depend on where the trigger stands.
            unit->setPendingPositionX(op, op == KXLogicAffectOperation::kReplace ? shift.x + p.x : p.x);
        }
        if (logic->hasPositionModifierY() && changes(op, p.y)) {
            unit->setPendingPositionY(op, op == KXLogicAffectOperation::kReplace ? shift.y + p.y : p.y);
        }
        if (logic->hasRotationModifier() && changes(op, logic->rotationModifier())) {
            unit->setPendingRotation(op, logic->rotationModifier());
        }
    }

    // Scale at once; the body keeps its shape.
    const sg::SGPoint s = logic->scaleModifier();
    // Outside the block above, so scale also applies to an object with the unit bit that is not a
    // KXPObjectAssetUnit. A missing component keeps its present scale.
    if (logic->hasScaleModifierX() && changes(op, s.x)) {
        other->setScaleX(applyOperation(op, other->getScaleX(), s.x));
    }
    if (logic->hasScaleModifierY() && changes(op, s.y)) {
        other->setScaleY(applyOperation(op, other->getScaleY(), s.y));
    }
}
