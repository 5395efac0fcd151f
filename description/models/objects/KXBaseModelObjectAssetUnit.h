#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "engine/math/SGPoint.h"

class KXAttributeFloat;
class KXAttributePoint;
class KXAttributeStringList;
class KXModelAnimation;
class KXModelAssetObstacle;
class KXModelComponentSpawner;
class KXModelComponentWakeup;
class KXModelSound;

// Attributes of a placed unit: "Object Type" and "Movement Type" stand before "Name"; a notified
// change of "Object Type" fills the collision, destroy and movement choices with its preset. Links
// the unit's spawner and wake-up component children (exact classes; a later child of the same
// class takes the link) and forwards their settings and those of its obstacle asset.
class KXBaseModelObjectAssetUnit : public KXModelObjectAsset {
public:
    explicit KXBaseModelObjectAssetUnit(const std::string& name);
    // The asset-object copy; the links start empty and are set as the copied children are appended.
    KXBaseModelObjectAssetUnit(const KXBaseModelObjectAssetUnit& source);

    // The model's report, then the preset when the attribute is "Object Type".
    void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind) override;
    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    // True while the spawner link is set.
    bool hasSpawner() const override;
    // A sample of the spawner's "Spawn Rate" (value + uniform(-1, 1) x spread); 1 without a spawner.
    float spawnRate() const override;
    // The obstacle's "Idle Sound".
    std::shared_ptr<KXModelSound> idleSound() const override;

    const std::string& objectType() const;
    const std::string& movementType() const;
    void setMovementType(const std::string& type);
    const std::string& collisionType() const;
    void setCollisionType(const std::string& type);
    const std::string& destroyType() const;
    void setDestroyType(const std::string& type);
    const sg::SGPoint& linearVelocity() const;
    // Clamped per axis; reports a change.
    void setLinearVelocity(const sg::SGPoint& velocity);
    const sg::SGPoint& linearVelocityVariable() const;
    float angularVelocity() const;
    float angularVelocityVariable() const;

    // The asset when its exact class is KXModelAssetObstacle, else empty; the getters below answer
    // empty without one.
    std::shared_ptr<KXModelAssetObstacle> assetObstacle() const;
    std::shared_ptr<KXModelAnimation> idleAnimation() const;
    std::shared_ptr<KXModelAnimation> defeatedAnimation() const;
    std::shared_ptr<KXModelSound> deathSound() const;
    std::shared_ptr<KXModelSound> wakeUpSound() const;

    // Component settings; without the component the getters answer the defaults and setters do nothing.
    std::string spawnAction() const;
    void setSpawnAction(const std::string& action);
    void setSpawnRate(float rate);
    std::string wakeUp() const;
    float wakeupDistance() const;
    std::string sleep() const;
    float sleepDistance() const;
    // Adds a new registered spawner child (none when one is linked) or removes the linked one.
    void setSpawnerEnabled(bool enabled);

    const std::shared_ptr<KXModelComponentSpawner>& spawner() const { return m_spawner; }
    const std::shared_ptr<KXModelComponentWakeup>& wakeup() const { return m_wakeup; }

protected:
    KXAttributeStringList* m_objectType = nullptr;
    KXAttributeStringList* m_movementType = nullptr;
    KXAttributePoint* m_linearVelocity = nullptr;
    KXAttributeFloat* m_angularVelocity = nullptr;
    KXAttributeStringList* m_collisionType = nullptr;
    KXAttributeStringList* m_destroyType = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectAssetUnit>& attributeTable();
    void applyObjectTypePreset();

    std::shared_ptr<KXModelComponentWakeup> m_wakeup;
    std::shared_ptr<KXModelComponentSpawner> m_spawner;
};
