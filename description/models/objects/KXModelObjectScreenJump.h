#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/math/SGSize.h"

class KXAttributeBool;
class KXAttributeStringList;

// Screen-jump zone model: leads along the graph port of its name; it owns a 60 x 60 collision polygon and is 60 x 60 by default.
class KXModelObjectScreenJump : public KXModelObjectAsset {
    KX_MODEL_FAMILY(KXModelObjectScreenJump, KXModelObjectAsset, "Menu Jump")

public:
    explicit KXModelObjectScreenJump(const std::string& name);
    // The asset-object copy and a new polygon of the same square.
    KXModelObjectScreenJump(const KXModelObjectScreenJump& source);

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    const std::string& function() const;
    bool pauseCurrentWorld() const;

protected:
    KXAttributeStringList* m_function = nullptr;
    KXAttributeBool* m_pauseCurrentWorld = nullptr;

private:
    static const KXAttributeTable<KXModelObjectScreenJump>& attributeTable();

    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
