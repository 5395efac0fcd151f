#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObject.h"

class KXAttributeObjectAsset;
class KXModelObjectAsset;
class KXModelSpriteContainer;

// Attributes of a placed instance of another asset object ("Reference", any kind of
// KXModelObjectAsset; copies share it). Image and spawning are the referenced object's; it has no
// outline of its own.
class KXBaseModelObjectInstance : public KXModelObject {
public:
    explicit KXBaseModelObjectInstance(const std::string& name);
    // The object copy, "Reference" re-bound.
    KXBaseModelObjectInstance(const KXBaseModelObjectInstance& source);

    // The referenced object's main animation; empty without a reference.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override;
    // The referenced object's answers; false and 0 without a reference.
    bool hasSpawner() const override;
    float spawnRate() const override;

    // The referenced object; empty when unset.
    std::shared_ptr<KXModelObjectAsset> reference() const;

protected:
    KXAttributeObjectAsset* m_reference = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectInstance>& attributeTable();
};
