#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/math/SGSize.h"

class KXAttributeFloat;
class KXAttributeSprite;
class KXModelSpriteContainer;

// Flag model: a textured cloth waving from a pole. It owns a 10 x 10 collision polygon and is 60 x 60 by default.
class KXModelObjectFlag : public KXModelObjectAsset {
    KX_MODEL_FAMILY(KXModelObjectFlag, KXModelObjectAsset, "Flag")

public:
    explicit KXModelObjectFlag(const std::string& name);
    // The asset-object copy and a new polygon of the same square.
    KXModelObjectFlag(const KXModelObjectFlag& source);

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    // The cloth image's container; empty when unset.
    const std::shared_ptr<KXModelSpriteContainer>& texture() const;
    float startWidth() const;
    float endWidth() const;
    float speed() const;
    float length() const;
    float waveHeight() const;
    float waveLength() const;

protected:
    KXAttributeSprite* m_texture = nullptr;
    KXAttributeFloat* m_startWidth = nullptr;
    KXAttributeFloat* m_endWidth = nullptr;
    KXAttributeFloat* m_speed = nullptr;
    KXAttributeFloat* m_length = nullptr;
    KXAttributeFloat* m_waveHeight = nullptr;
    KXAttributeFloat* m_waveLength = nullptr;

private:
    static const KXAttributeTable<KXModelObjectFlag>& attributeTable();

    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
