#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

class KXAttributeAnimation;
class KXAttributeShape;
class KXAttributeSound;
class KXAttributeStringList;
class KXModelAnimation;
class KXModelPolygon;
class KXModelSound;

// Lets a character slide with another outline, image and sound while the action button is held.
class KXModelComponentSlide : public KXModelComponent {
    KX_MODEL_FAMILY(KXModelComponentSlide, KXModelComponent, "Slide")

public:
    explicit KXModelComponentSlide(const std::string& name);
    KXModelComponentSlide(const KXModelComponentSlide& source);

    // The sprite container that "Animation" shows; empty when unset.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override;

    // Each getter answers the attribute's default when a copy left its member empty.
    std::shared_ptr<KXModelPolygon> collisionShape() const;
    std::shared_ptr<KXModelAnimation> animation() const;
    const std::string& event() const;
    std::shared_ptr<KXModelSound> slideSound() const;

private:
    static const KXAttributeTable<KXModelComponentSlide>& attributeTable();

    KXAttributeShape* m_collisionShape = nullptr;
    KXAttributeAnimation* m_animation = nullptr;
    KXAttributeStringList* m_event = nullptr;
    KXAttributeSound* m_slideSound = nullptr;
};
