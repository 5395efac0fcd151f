#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObject.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeSprite;
class KXModelSpriteContainer;

// A background layer: "Image" tiled along x and scrolled at "Speed" behind a world.
class KXModelObjectBackground : public KXModelObject {
    KX_MODEL_FAMILY(KXModelObjectBackground, KXModelObject, "Untitled")

public:
    explicit KXModelObjectBackground(const std::string& name);
    // The object copy with the attributes re-bound.
    KXModelObjectBackground(const KXModelObjectBackground& source);

    // The container behind "Image"; empty when unset.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override;

    float speed() const;
    float tilingOffset() const;
    bool fixedRotation() const;

protected:
    KXAttributeSprite* m_image = nullptr;
    KXAttributeFloat* m_speed = nullptr;
    KXAttributeFloat* m_tilingOffset = nullptr;
    KXAttributeBool* m_fixedRotation = nullptr;

private:
    static const KXAttributeTable<KXModelObjectBackground>& attributeTable();
};
