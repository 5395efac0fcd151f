#pragma once

#include <memory>
#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/math/SGSize.h"

// Attributes of a particle system; it owns a 10 x 10 collision polygon.
class KXBaseModelObjectParticles : public KXModelObjectAsset {
public:
    explicit KXBaseModelObjectParticles(const std::string& name);
    // The asset-object copy and a new polygon of the same square.
    KXBaseModelObjectParticles(const KXBaseModelObjectParticles& source);

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;

private:
    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
