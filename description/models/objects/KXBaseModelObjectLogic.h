#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributePoint;
class KXAttributeStringList;

// Attributes of a logic zone, which changes the units of one obstacle asset that touch it. The five
// modifiers start emptiable and empty: a modifier (or axis) counts only once the data clears its empty
// flag. It owns a 60 x 60 collision polygon and is 60 x 60 by default.
class KXBaseModelObjectLogic : public KXModelObjectAsset {
public:
    explicit KXBaseModelObjectLogic(const std::string& name);
    // The asset-object copy and a new polygon of the same square.
    KXBaseModelObjectLogic(const KXBaseModelObjectLogic& source);

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    const sg::SGPoint& positionModifier() const;
    float rotationModifier() const;
    const sg::SGPoint& scaleModifier() const;
    bool worldSpace() const;
    const sg::SGPoint& linearVelocityModifier() const;
    float angularVelocityModifier() const;
    const std::string& affectOperation() const;
    // "Affected asset" read as a decimal id; 0 when it holds no number.
    std::uint32_t affectedAssetId() const;

    // Presence: true unless the attribute may be empty and that axis (or the value) is empty.
    bool hasPositionModifierX() const;
    bool hasPositionModifierY() const;
    bool hasScaleModifierX() const;
    bool hasScaleModifierY() const;
    bool hasLinearVelocityModifierX() const;
    bool hasLinearVelocityModifierY() const;
    // True unless the attribute may be empty and both axes are empty.
    bool hasLinearVelocityModifier() const;
    bool hasRotationModifier() const;
    bool hasAngularVelocityModifier() const;

protected:
    KXAttributePoint* m_positionModifier = nullptr;
    KXAttributeFloat* m_rotationModifier = nullptr;
    KXAttributePoint* m_scaleModifier = nullptr;
    KXAttributeBool* m_worldSpace = nullptr;
    KXAttributePoint* m_linearVelocityModifier = nullptr;
    KXAttributeFloat* m_angularVelocityModifier = nullptr;
    KXAttributeStringList* m_affectedAsset = nullptr;
    KXAttributeStringList* m_affectOperation = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectLogic>& attributeTable();

    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
