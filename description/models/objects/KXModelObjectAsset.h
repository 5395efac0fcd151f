#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObject.h"

class KXAttributeAsset;
class KXModelAsset;
class KXModelPolygon;
class KXModelSound;
class KXModelSpriteContainer;

// A placed object that shows a designer asset ("Asset", any kind of KXModelAsset; copies share it);
// base of every physics object model. Image and outline are the asset's.
class KXModelObjectAsset : public KXModelObject {
    KX_MODEL_FAMILY(KXModelObjectAsset, KXModelObject, "")

public:
    explicit KXModelObjectAsset(const std::string& name);
    // The object copy, "Asset" re-bound (the copy refers to the same asset).
    KXModelObjectAsset(const KXModelObjectAsset& source);

    // The asset's main animation; empty without an asset.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override;
    // The polygon (or circle) of the asset's "Collision Shape"; empty without an asset or shape.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // The looping sound of the runtime object; none here.
    virtual std::shared_ptr<KXModelSound> idleSound() const;

    // The referenced asset; empty when unset.
    std::shared_ptr<KXModelAsset> asset() const;
    // Links "Asset" to the model, reporting a value change unless it is already that model.
    void setAsset(const std::shared_ptr<KXModelAsset>& asset);
    // False without an asset or with an empty shape; else the shape's validity at the object's scale
    // (state 0, time 0).
    bool hasValidCollisionShape() const;

protected:
    KXAttributeAsset* m_asset = nullptr;

private:
    static const KXAttributeTable<KXModelObjectAsset>& attributeTable();
};
