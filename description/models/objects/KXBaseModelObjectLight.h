#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/base/SGTypes.h"
#include "engine/math/SGSize.h"

class KXAttributeBool;
class KXAttributeColor;
class KXAttributeFloat;

// Attributes of a light: its radius in physics units, its colour on a 0 to 255 scale and whether it
// casts shadows. It owns a 10 x 10 collision polygon and is 60 x 60 by default.
class KXBaseModelObjectLight : public KXModelObjectAsset {
public:
    explicit KXBaseModelObjectLight(const std::string& name);
    // The asset-object copy and a new polygon of the same square.
    KXBaseModelObjectLight(const KXBaseModelObjectLight& source);

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    float radius() const;
    sg::sgColor4F color() const;
    bool castShadow() const;

protected:
    KXAttributeFloat* m_radius = nullptr;
    KXAttributeColor* m_color = nullptr;
    KXAttributeBool* m_castShadow = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectLight>& attributeTable();

    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
