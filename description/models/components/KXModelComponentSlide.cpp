/*
 * Holds what a slide needs: an outline, an animation, an event text and a sound, each as an
 * attribute. The table links the attributes to the members for both constructors, and the getters
 * resolve them to models or text. The animation is also offered through the mainAnimation()
 * override, so code that knows only KXModelComponent can get an image for this component.
 */
#include "description/models/components/KXModelComponentSlide.h"

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeShape.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/shapes/KXModelPolygon.h"

using Slide = KXModelComponentSlide;

const KXAttributeTable<Slide>& KXModelComponentSlide::attributeTable()
{
    static const KXAttributeTable<Slide> table = {
        kxAttribute(&Slide::m_collisionShape, "Collision Shape"),
        kxAttribute(&Slide::m_animation, "Animation"),
        kxAttribute(&Slide::m_event, "Event"),
        kxAttribute(&Slide::m_slideSound, "Slide Sound"),
    };
    return table;
}

KXModelComponentSlide::KXModelComponentSlide(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXModelComponentSlide::KXModelComponentSlide(const KXModelComponentSlide& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelSpriteContainer> KXModelComponentSlide::mainAnimation() const
{
    // Asks the attribute itself for the sprite container, whereas animation() resolves the
    // animation model. The null test is needed here because the pointer is dereferenced directly,
    // without a helper.
    return m_animation != nullptr ? m_animation->spriteContainer() : nullptr;
}

std::shared_ptr<KXModelPolygon> Slide::collisionShape() const { return kxModelOf(m_collisionShape); }
std::shared_ptr<KXModelAnimation> Slide::animation() const { return kxModelOf(m_animation); }
// Returns a reference, not a copy; take a copy of the text if it must outlast the component.
const std::string& Slide::event() const { return kxTextOf(m_event); }
std::shared_ptr<KXModelSound> Slide::slideSound() const { return kxModelOf(m_slideSound); }
