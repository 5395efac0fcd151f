/*
 * Keeps the behaviour choices of a placed unit and gives access to its spawner, its wake-up
 * component and its obstacle asset. A change of the object type reaches attributeChanged, which
 * overwrites the collision, destroy and movement choices with a preset. The component links follow
 * the child list through the three child callbacks, and the component getters and setters work
 * through those links. Animations and sounds are fetched from the asset on each call, so nothing
 * of the asset is cached here.
 */
#include "description/models/objects/KXBaseModelObjectAssetUnit.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelChoices.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/components/KXModelComponentSpawner.h"
#include "description/models/components/KXModelComponentWakeup.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"
#include "description/store/KXModelController.h"

namespace {

using Unit = KXBaseModelObjectAssetUnit;

// Shared by the choice setters and the preset; a choice that a copy could not bind is skipped, and
// the remaining ones are still set.
void setText(KXAttributeStringList* attribute, const std::string& text)
{
    if (attribute != nullptr) {
        attribute->setValue(text, false);
    }
}

} // namespace

const KXAttributeTable<KXBaseModelObjectAssetUnit>& KXBaseModelObjectAssetUnit::attributeTable()
{
    static const KXAttributeTable<Unit> table = {
        kxAttribute(&Unit::m_linearVelocity, "Linear Velocity", 1),
        kxAttribute(&Unit::m_angularVelocity, "Angular Velocity", 1),
        kxAttribute(&Unit::m_collisionType, "Collision Type"),
        kxAttribute(&Unit::m_destroyType, "Destroy Type"),
        kxAttribute(&Unit::m_objectType, "Object Type").at(0),
        kxAttribute(&Unit::m_movementType, "Movement Type").at(1),
    };
    return table;
}

KXBaseModelObjectAssetUnit::KXBaseModelObjectAssetUnit(const std::string& name)
    : KXModelObjectAsset(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectAssetUnit::KXBaseModelObjectAssetUnit(const KXBaseModelObjectAssetUnit& source)
    : KXModelObjectAsset(source)
{
    // Only the attributes are bound here. The component links stay empty at this point, because
    // copying them would tie the copy to components of the source.
    attributeTable().rebind(*this);
}

void KXBaseModelObjectAssetUnit::attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind)
{
    // The base runs first, so the type change is reported before the changes that the preset
    // makes.
    KXModelObjectAsset::attributeChanged(attribute, kind);
    // The null test matters when m_objectType is itself null, since two null pointers would
    // compare equal. The kind of change is not looked at. Changes made by the preset concern other
    // attributes, so they cannot start the preset again.
    if (attribute != nullptr && attribute == m_objectType) {
        applyObjectTypePreset();
    }
}

void KXBaseModelObjectAssetUnit::applyObjectTypePreset()
{
    // The choice is stored as text and converted on each change. Apart from kOther, each case sets
    // all three choices, so nothing of the previous type's choices remains.
    const KXUnitObjectType type = unitObjectTypeFromText(objectType());
    switch (type) {
    case KXUnitObjectType::kDecorationObjectType:
        setCollisionType("kNoCollision");
        setDestroyType("kDestroyNo");
        setMovementType("kMovementLinear");
        break;
    case KXUnitObjectType::kPlatformObjectType:
        setCollisionType("kCharacterCollision");
        setDestroyType("kDestroyNo");
        setMovementType("kMovementLinear");
        break;
    // Ends with the same three values as the wheel preset, but sets the movement first.
    case KXUnitObjectType::kPhysicsObjectType:
        setMovementType("kMovementPhysics");
        setCollisionType("kCharacterCollision");
        setDestroyType("kDestroyNo");
        break;
    case KXUnitObjectType::kEnemyObjectType:
        setCollisionType("kCharacterCollision");
        setDestroyType("kDestroyCollision");
        setMovementType("kMovementLinear");
        break;
    // Both bullet types share the movement and collision choices; they differ in what destroys
    // them and in the direction of flight.
    case KXUnitObjectType::kBulletObjectType:
    case KXUnitObjectType::kBulletCharacterObjectType: {
        const bool enemyBullet = type == KXUnitObjectType::kBulletObjectType;
        setCollisionType("kNoCollision");
        setDestroyType(enemyBullet ? "kDestroyCollision" : "kDestroyEnemyCollision");
        setMovementType("kMovementLinear");
        // The first bullet type flies towards negative x at 20, the character's bullet towards
        // positive x. Only the bullet presets write velocities, so a later switch to another type
        // keeps the velocity set here.
        setLinearVelocity(sg::SGPoint(enemyBullet ? -20.0f : 20.0f, 0.0f));
        // Clears a spin left over from an earlier setting.
        if (m_angularVelocity != nullptr) {
            m_angularVelocity->setValue(0.0f, false);
        }
        break;
    }
    case KXUnitObjectType::kWheelObjectType:
        setCollisionType("kCharacterCollision");
        setDestroyType("kDestroyNo");
        setMovementType("kMovementPhysics");
        break;
    case KXUnitObjectType::kOther:
        break;
    }
}

void KXBaseModelObjectAssetUnit::childAdded(const Pointer& child)
{
    KXModelObjectAsset::childAdded(child);
    if (!child) {
        return;
    }
    // Comparing the exact type is what makes the static cast below valid; a child of a derived
    // class is not linked.
    if (child->typeId() == KXModelComponentWakeup::staticType()) {
        m_wakeup = std::static_pointer_cast<KXModelComponentWakeup>(child);
    } else if (child->typeId() == KXModelComponentSpawner::staticType()) {
        m_spawner = std::static_pointer_cast<KXModelComponentSpawner>(child);
    }
}

void KXBaseModelObjectAssetUnit::childRemoved(const Pointer& child)
{
    KXModelObjectAsset::childRemoved(child);
    // Compared by identity, so removing another child of the same class leaves the link alone. The
    // null test keeps an empty child from matching an empty link.
    if (child && child == m_wakeup) {
        m_wakeup.reset();
    } else if (child && child == m_spawner) {
        m_spawner.reset();
    }
}

void KXBaseModelObjectAssetUnit::allChildrenRemoved()
{
    KXModelObjectAsset::allChildrenRemoved();
    // The links share ownership and would otherwise keep removed components alive and in use by
    // the getters.
    m_wakeup.reset();
    m_spawner.reset();
}

bool KXBaseModelObjectAssetUnit::hasSpawner() const
{
    return m_spawner != nullptr;
}

float KXBaseModelObjectAssetUnit::spawnRate() const
{
    // Draws a new sample on each call, so a caller that needs one stable rate must store the
    // result. The fallback is 1 here, where KXBaseModelObject answers 0.
    return m_spawner ? m_spawner->randomSpawnRate() : 1.0f;
}

std::shared_ptr<KXModelSound> KXBaseModelObjectAssetUnit::idleSound() const
{
    const std::shared_ptr<KXModelAssetObstacle> obstacle = assetObstacle();
    return obstacle ? obstacle->idleSound() : nullptr;
}

const std::string& KXBaseModelObjectAssetUnit::objectType() const
{
    return kxTextOf(m_objectType);
}

const std::string& KXBaseModelObjectAssetUnit::movementType() const
{
    return kxTextOf(m_movementType);
}

void KXBaseModelObjectAssetUnit::setMovementType(const std::string& type)
{
    setText(m_movementType, type);
}

const std::string& KXBaseModelObjectAssetUnit::collisionType() const
{
    return kxTextOf(m_collisionType);
}

void KXBaseModelObjectAssetUnit::setCollisionType(const std::string& type)
{
    setText(m_collisionType, type);
}

const std::string& KXBaseModelObjectAssetUnit::destroyType() const
{
    return kxTextOf(m_destroyType);
}

void KXBaseModelObjectAssetUnit::setDestroyType(const std::string& type)
{
    setText(m_destroyType, type);
}

const sg::SGPoint& KXBaseModelObjectAssetUnit::linearVelocity() const
{
    // The getter returns a reference, so the fallback must outlive the call; a static object does.
    static const sg::SGPoint zero;
    return m_linearVelocity != nullptr ? m_linearVelocity->value() : zero;
}

void KXBaseModelObjectAssetUnit::setLinearVelocity(const sg::SGPoint& velocity)
{
    if (m_linearVelocity != nullptr) {
        m_linearVelocity->setValue(velocity, false);
    }
}

const sg::SGPoint& KXBaseModelObjectAssetUnit::linearVelocityVariable() const
{
    static const sg::SGPoint zero;
    return m_linearVelocity != nullptr ? m_linearVelocity->variableValue() : zero;
}

float KXBaseModelObjectAssetUnit::angularVelocity() const
{
    return kxValueOr(m_angularVelocity, 0.0f);
}

float KXBaseModelObjectAssetUnit::angularVelocityVariable() const
{
    return m_angularVelocity != nullptr ? m_angularVelocity->variableValue() : 0.0f;
}

std::shared_ptr<KXModelAssetObstacle> KXBaseModelObjectAssetUnit::assetObstacle() const
{
    const std::shared_ptr<KXModelAsset> model = asset();
    // An asset of any other class, even one derived from the obstacle, counts as none. The exact
    // match also justifies the static cast.
    if (!model || model->typeId() != KXModelAssetObstacle::staticType()) {
        return nullptr;
    }
    return std::static_pointer_cast<KXModelAssetObstacle>(model);
}

std::shared_ptr<KXModelAnimation> KXBaseModelObjectAssetUnit::idleAnimation() const
{
    const std::shared_ptr<KXModelAssetObstacle> obstacle = assetObstacle();
    return obstacle ? obstacle->idleAnimation() : nullptr;
}

std::shared_ptr<KXModelAnimation> KXBaseModelObjectAssetUnit::defeatedAnimation() const
{
    const std::shared_ptr<KXModelAssetObstacle> obstacle = assetObstacle();
    return obstacle ? obstacle->defeatedAnimation() : nullptr;
}

std::shared_ptr<KXModelSound> KXBaseModelObjectAssetUnit::deathSound() const
{
    const std::shared_ptr<KXModelAssetObstacle> obstacle = assetObstacle();
    return obstacle ? obstacle->deathSound() : nullptr;
}

std::shared_ptr<KXModelSound> KXBaseModelObjectAssetUnit::wakeUpSound() const
{
    const std::shared_ptr<KXModelAssetObstacle> obstacle = assetObstacle();
    return obstacle ? obstacle->wakeUpSound() : nullptr;
}

std::string KXBaseModelObjectAssetUnit::spawnAction() const
{
    return m_spawner ? m_spawner->spawnAction() : std::string();
}

void KXBaseModelObjectAssetUnit::setSpawnAction(const std::string& action)
{
    // A value set while no spawner is linked is dropped, not kept for later, so enable the spawner
    // before setting its action or rate.
    if (m_spawner) {
        m_spawner->setSpawnAction(action);
    }
}

void KXBaseModelObjectAssetUnit::setSpawnRate(float rate)
{
    // Sets the rate on the component, while spawnRate answers a random sample around it, so
    // reading back need not give the same number.
    if (m_spawner) {
        m_spawner->setSpawnRate(rate);
    }
}

std::string KXBaseModelObjectAssetUnit::wakeUp() const
{
    // The fallbacks of this group describe a unit that neither wakes up nor sleeps, with both
    // distances 0.
    return m_wakeup ? m_wakeup->wakeUp() : std::string("kNoWakeup");
}

float KXBaseModelObjectAssetUnit::wakeupDistance() const
{
    return m_wakeup ? m_wakeup->wakeupDistance() : 0.0f;
}

std::string KXBaseModelObjectAssetUnit::sleep() const
{
    return m_wakeup ? m_wakeup->sleep() : std::string("kNoSleep");
}

float KXBaseModelObjectAssetUnit::sleepDistance() const
{
    return m_wakeup ? m_wakeup->sleepDistance() : 0.0f;
}

void KXBaseModelObjectAssetUnit::setSpawnerEnabled(bool enabled)
{
    if (enabled) {
        // Enabling twice keeps the linked spawner and its settings.
        if (hasSpawner()) {
            return;
        }
        // The link is not set here; childAdded sets it when the new child is reported.
        addChild(KXModelController::shared()->createModel<KXModelComponentSpawner>(), false);
        return;
    }
    if (m_spawner) {
        // The local pointer holds the spawner until removeChild returns, even though childRemoved
        // resets the member.
        const std::shared_ptr<KXModelComponentSpawner> spawner = m_spawner;
        removeChild(spawner, false);
    }
}
