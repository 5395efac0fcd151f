#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/math/SGSize.h"

class KXAttributeBool;
class KXAttributeFloat;

// Teleport zone model; it owns a 60 x 60 collision polygon, which its copies share, and is 60 x 60 by default.
class KXModelObjectTeleport : public KXModelObjectAsset {
    KX_MODEL_FAMILY(KXModelObjectTeleport, KXModelObjectAsset, "Portal")

public:
    explicit KXModelObjectTeleport(const std::string& name);
    // The asset-object copy and the source's own polygon (the same polygon).
    KXModelObjectTeleport(const KXModelObjectTeleport& source);

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    float groupID() const;
    bool deleteInputObject() const;
    bool singleUse() const;
    bool exitOnly() const;
    float searchRadius() const;

protected:
    KXAttributeFloat* m_groupID = nullptr;
    KXAttributeBool* m_deleteInputObject = nullptr;
    KXAttributeBool* m_singleUse = nullptr;
    KXAttributeBool* m_exitOnly = nullptr;
    KXAttributeFloat* m_searchRadius = nullptr;

private:
    static const KXAttributeTable<KXModelObjectTeleport>& attributeTable();

    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
