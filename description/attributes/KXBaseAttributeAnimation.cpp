#include "description/attributes/KXBaseAttributeAnimation.h"

#include <vector>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModelController.h"

namespace {

// Length in seconds of an animation made for a new reference.
constexpr float kDefaultDuration = 3.0f;

template <class A>
A* attributeOfClass(const KXModel& model, const char* name)
{
    KXBaseAttribute* attribute = model.attribute(name);
    return attribute != nullptr && attribute->typeId() == A::staticType() ? static_cast<A*>(attribute) : nullptr;
}

// The animation's "Loop" flag (true when it has none).
bool animationLoops(const KXModelAnimation& animation)
{
    const KXAttributeBool* loop = attributeOfClass<KXAttributeBool>(animation, "Loop");
    return loop != nullptr ? loop->value() : true;
}

// Setters of the animation's "Loop" and "Duration": clamped, notified on change.
void setAnimationLoop(KXModelAnimation& animation, bool loop)
{
    if (KXAttributeBool* attribute = attributeOfClass<KXAttributeBool>(animation, "Loop")) {
        attribute->setValue(loop, false);
    }
}

void setAnimationDuration(KXModelAnimation& animation, float seconds)
{
    if (KXAttributeFloat* attribute = attributeOfClass<KXAttributeFloat>(animation, "Duration")) {
        attribute->setValue(seconds, false);
    }
}

// Takes every object out of the animation, each removal notifying.
void removeAllObjects(KXModelAnimation& animation)
{
    const std::vector<std::shared_ptr<KXModelObject>> objects = animation.objects();
    for (const std::shared_ptr<KXModelObject>& object : objects) {
        animation.removeChild(object, false);
    }
}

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
    if (m_model) {
        m_loop = animationLoops(*m_model);
    }
}

void KXBaseAttributeAnimation::initConnectionWithDictionary(sg::SGDictionary* dictionary)
{
    KXBaseAttributeModel<KXModelAnimation>::initConnectionWithDictionary(dictionary);
    if (m_model) {
        m_loop = animationLoops(*m_model);
    }
}

std::shared_ptr<KXModelSpriteContainer> KXBaseAttributeAnimation::spriteContainer() const
{
    return m_spriteContainer;
}

void KXBaseAttributeAnimation::setSpriteContainer(const std::shared_ptr<KXModelSpriteContainer>& container)
{
    const std::shared_ptr<KXModelSpriteContainer> kept = container;
    KXModelController* store = KXModelController::shared();
    if (m_model) {
        removeAllObjects(*m_model);
    } else {
        std::shared_ptr<KXModelAnimation> animation = store->createModel<KXModelAnimation>();
        setAnimationLoop(*animation, m_loop);
        setAnimationDuration(*animation, kDefaultDuration);
        replaceTarget(animation);
    }
    m_spriteContainer = kept;
    if (kept) {
        std::shared_ptr<KXModelObjectImage> image = store->createModel<KXModelObjectImage>(kept->name());
        if (KXAttributeSprite* picture = attributeOfClass<KXAttributeSprite>(*image, "Image")) {
            picture->setSpriteContainer(kept, false);
        }
        m_model->addChild(image, false);
        setAnimationDuration(*m_model, static_cast<float>(kept->children().size()) / 30.0f);
    }
    valueChanged(KXAttributeChangeValue);
}
