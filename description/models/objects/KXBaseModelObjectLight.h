#pragma once

#include <memory>
#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/math/SGSize.h"

// Attributes of a light; it owns a 10 x 10 collision polygon and is 60 x 60 by default.
class KXBaseModelObjectLight : public KXModelObjectAsset {
public:
    explicit KXBaseModelObjectLight(const std::string& name);
    // The asset-object copy and a new polygon of the same square.
    KXBaseModelObjectLight(const KXBaseModelObjectLight& source);

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

private:
    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
