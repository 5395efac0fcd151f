#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelCompound.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeInt;
class KXAttributePoint;
class KXModelPolygon;
class KXModelSpriteContainer;

// Attributes and operations of every placed object: position, rotation, scale, opacity, z depth and
// the hidden flag, each readable as animated by its curves of an animation state or spread by its
// variable value. Answers the family operations as KXModelCompound until a leaf overrides them.
// A getter whose attribute a copy could not re-bind answers the attribute's default.
class KXBaseModelObject : public KXModelCompound {
public:
    explicit KXBaseModelObject(const std::string& name);
    // The compound copy with the members re-bound by name and exact class.
    KXBaseModelObject(const KXBaseModelObject& source);

    // The image that stands for the object; none here.
    virtual std::shared_ptr<KXModelSpriteContainer> mainAnimation() const;
    // The polygon that outlines the object's body; none here.
    virtual std::shared_ptr<KXModelPolygon> collisionShape() const;
    // The "SourceSize" of the main animation's frame at that time (zero without sprites); 100 x 100
    // for an object that shows nothing.
    virtual sg::SGSize defaultSize(float time) const;
    virtual bool hasSpawner() const;
    virtual float spawnRate() const;

    // "Position" plus its curve offsets for exactly that state at the time (0 on an axis without one).
    sg::SGPoint position(std::int32_t state, float time) const;
    // The animated position kept at the same distance from the visible edge of the actual screen when
    // it lies in the outer 30 % of the 1136 x 640 design screen (640 x 1136 in portrait).
    sg::SGPoint screenPosition(std::int32_t state, float time) const;
    // value + variable value x (2u - 1) per axis, u = rand() x 2^-31, x drawn first.
    sg::SGPoint randomPosition() const;
    // The "Position" variable value.
    sg::SGPoint positionVariance() const;
    // Clamped per axis; notifies on change.
    void setPosition(const sg::SGPoint& position);
    // "Rotation" plus its curve for that state at the time.
    float rotation(std::int32_t state, float time) const;
    // value + variable value x (2u - 1).
    float randomRotation() const;
    // As position, for "Scale" ((1, 1) when re-bound empty).
    sg::SGPoint scale(std::int32_t state, float time) const;
    void setScale(const sg::SGPoint& scale);
    // As rotation, for "Opacity" (1 when re-bound empty); not clamped to 0..1.
    float opacity(std::int32_t state, float time) const;
    std::int32_t zDepth() const;
    // Clamped into the attribute's range; notifies on change.
    void setZDepth(std::int32_t depth);
    bool hidden() const;

protected:
    static const KXAttributeTable<KXBaseModelObject>& attributeTable();

    KXAttributePoint* m_position = nullptr;
    KXAttributeFloat* m_rotation = nullptr;
    KXAttributePoint* m_scale = nullptr;
    KXAttributeFloat* m_opacity = nullptr;
    KXAttributeInt* m_zDepth = nullptr;
    KXAttributeBool* m_hidden = nullptr;
};
