#pragma once

#include <memory>
#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/math/SGSize.h"

// Attributes of a logic zone; it owns a 60 x 60 collision polygon and is 60 x 60 by default.
class KXBaseModelObjectLogic : public KXModelObjectAsset {
public:
    explicit KXBaseModelObjectLogic(const std::string& name);
    // The asset-object copy and a new polygon of the same square.
    KXBaseModelObjectLogic(const KXBaseModelObjectLogic& source);

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

private:
    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
