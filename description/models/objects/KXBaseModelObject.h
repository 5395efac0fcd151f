#pragma once

#include <memory>
#include <string>

#include "description/models/objects/KXModelCompound.h"
#include "engine/math/SGSize.h"

class KXModelPolygon;
class KXModelSpriteContainer;

// Attributes and operations of every placed object. Answers the family operations as
// KXModelCompound.
class KXBaseModelObject : public KXModelCompound {
public:
    explicit KXBaseModelObject(const std::string& name);
    KXBaseModelObject(const KXBaseModelObject& source);

    // The image that stands for the object; none here.
    virtual std::shared_ptr<KXModelSpriteContainer> mainAnimation() const;
    // The polygon that outlines the object's body; none here.
    virtual std::shared_ptr<KXModelPolygon> collisionShape() const;
    // The size the object has at that animation time: 100 x 100 for an object that shows nothing.
    virtual sg::SGSize defaultSize(float time) const;
    virtual bool hasSpawner() const;
    virtual float spawnRate() const;
};
