#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelCompound.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

class KXAttributeShape;
class KXModelPolygon;
class KXModelSpriteContainer;

// Base of the designer assets (character, obstacle, powerup): a compound with its components and
// the "Collision Shape" that outlines the body of every object placed from it. A copy refers to a
// deep clone of the shape, registered when the source's shape is.
class KXModelAsset : public KXModelCompound {
    KX_MODEL_FAMILY(KXModelAsset, KXModelCompound, "")

public:
    explicit KXModelAsset(const std::string& name);
    KXModelAsset(const KXModelAsset& source);

    // The image that stands for the asset; none here.
    virtual std::shared_ptr<KXModelSpriteContainer> mainAnimation() const { return nullptr; }

    // The referenced polygon or circle; empty when unset (or when a copy left the member empty).
    std::shared_ptr<KXModelPolygon> collisionShape() const;
    // False without a shape or without vertices; otherwise the shape's own test at that scale.
    bool hasValidCollisionShape(float scaleX, float scaleY) const;
    // A rectangle of the container's first frame size, moved by its offset point; nothing for an
    // empty container pointer.
    void fitCollisionShapeTo(const std::shared_ptr<KXModelSpriteContainer>& container);
    // Appends a rectangle to the shape (notifying), first creating, registering and linking a new
    // polygon (one value-change notification) when the asset has none.
    void setCollisionRectangle(const sg::SGSize& size, const sg::SGPoint& offset);

protected:
    KXAttributeShape* m_collisionShape = nullptr;

private:
    static const KXAttributeTable<KXModelAsset>& attributeTable();
};
