/*
 * Makes an attribute refer to an animation and can build that animation from a sprite container.
 * m_model holds the animation, while m_loop keeps the loop setting to give to an animation created
 * later. setSpriteContainer empties or creates the animation, adds one image object showing the
 * container, and notifies last, when everything is in place.
 */
#include "description/attributes/KXBaseAttributeAnimation.h"

#include <vector>

#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModelController.h"

namespace {

// Length in seconds of an animation made for a new reference.
constexpr float kDefaultDuration = 3.0f;

} // namespace

KXBaseAttributeAnimation::KXBaseAttributeAnimation(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXBaseAttributeModel<KXModelAnimation>(name, owner, flags)
{
}

KXBaseAttributeAnimation::KXBaseAttributeAnimation(const std::string& name, KXAttributeOwner* owner,
                                                   const KXBaseAttributeAnimation& source)
    : KXBaseAttributeModel<KXModelAnimation>(name, owner, source)
    , m_loop(source.m_loop)
{
    if (source.m_model) {
        // The copy gets its own clone, so editing its animation leaves the source's alone. The
        // cast is unchecked and relies on clone returning a KXModelAnimation.
        replaceTarget(std::static_pointer_cast<KXModelAnimation>(source.m_model->clone(true, true)));
    }
}

KXBaseAttributeAnimation::~KXBaseAttributeAnimation()
{
    m_spriteContainer.reset();
}

void KXBaseAttributeAnimation::unpackConnections(const KXMessagePackMap& map)
{
    KXBaseAttributeModel<KXModelAnimation>::unpackConnections(map);
    // Without a linked animation, m_loop keeps its earlier value.
    if (m_model) {
        m_loop = m_model->loop();
    }
}

void KXBaseAttributeAnimation::initConnectionWithDictionary(sg::SGDictionary* dictionary)
{
    KXBaseAttributeModel<KXModelAnimation>::initConnectionWithDictionary(dictionary);
    if (m_model) {
        m_loop = m_model->loop();
    }
}

std::shared_ptr<KXModelSpriteContainer> KXBaseAttributeAnimation::spriteContainer() const
{
    return m_spriteContainer;
}

void KXBaseAttributeAnimation::setSpriteContainer(const std::shared_ptr<KXModelSpriteContainer>& container)
{
    // Holds a reference of its own, as the argument may refer to m_spriteContainer itself or to a
    // pointer released by removeAllObjects.
    const std::shared_ptr<KXModelSpriteContainer> kept = container;
    KXModelController* store = KXModelController::shared();
    if (m_model) {
        // An existing animation is reused with its loop setting; with a null container it ends up
        // empty, its duration not set here.
        m_model->removeAllObjects();
    } else {
        std::shared_ptr<KXModelAnimation> animation = store->createModel<KXModelAnimation>();
        animation->setLoop(m_loop);
        animation->setDuration(kDefaultDuration);
        replaceTarget(animation);
    }
    m_spriteContainer = kept;
    if (kept) {
        std::shared_ptr<KXModelObjectImage> image = store->createModel<KXModelObjectImage>(kept->name());
        image->setImage(kept);
        m_model->addChild(image, false);
        // Gives each sprite one thirtieth of a second: 45 sprites last 1.5 seconds. This replaces
        // the default duration, which stays only when a new animation gets a null container.
        m_model->setDuration(static_cast<float>(kept->sprites().size()) / 30.0f);
    }
    valueChanged(KXAttributeChangeValue);
}
