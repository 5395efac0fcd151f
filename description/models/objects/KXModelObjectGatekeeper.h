#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/math/SGSize.h"

class KXAttributeFloat;

// Gatekeeper zone model: lets a number of characters through; it owns a 60 x 60 collision polygon and is 60 x 60 by default.
class KXModelObjectGatekeeper : public KXModelObjectAsset {
    KX_MODEL_FAMILY(KXModelObjectGatekeeper, KXModelObjectAsset, "Gatekeeper")

public:
    explicit KXModelObjectGatekeeper(const std::string& name);
    // The asset-object copy and a new polygon of the same square.
    KXModelObjectGatekeeper(const KXModelObjectGatekeeper& source);

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    float passedAmount() const;

protected:
    KXAttributeFloat* m_passedAmount = nullptr;

private:
    static const KXAttributeTable<KXModelObjectGatekeeper>& attributeTable();

    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
