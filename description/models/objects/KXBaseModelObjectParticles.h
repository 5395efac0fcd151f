#pragma once

#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/KXTypedChildList.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/objects/KXModelObjectParticlesEmitter.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/math/SGSize.h"

class KXAttributeParticlesEmitters;

// Attributes of a particle system. Keeps its emitter children (exactly KXModelObjectParticlesEmitter)
// in its emitter list in the order they were added; owns a 10 x 10 collision polygon and is 60 x 60
// by default.
class KXBaseModelObjectParticles : public KXModelObjectAsset {
public:
    explicit KXBaseModelObjectParticles(const std::string& name);
    // The asset-object copy, a new polygon of the same square and an empty emitter list, which fills as
    // the children are copied.
    KXBaseModelObjectParticles(const KXBaseModelObjectParticles& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    const std::vector<std::shared_ptr<KXModelObjectParticlesEmitter>>& emitterList() const
    {
        return m_emitterList.items();
    }

protected:
    KXAttributeParticlesEmitters* m_emitters = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectParticles>& attributeTable();

    KXTypedChildList<KXModelObjectParticlesEmitter, false> m_emitterList;
    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
