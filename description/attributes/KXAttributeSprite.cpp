/*
 * Ties an attribute to a shared sprite container and keeps the container's reference list in step
 * with that tie. Loading and copying go through setSpriteContainer, which leaves the old
 * container, joins the new one and hands it the atlas flag. The link is saved as the container's
 * id, and findContainer turns an id back into a model through the shared controller, so the
 * container must be in the store before connections are read.
 */
#include "description/attributes/KXAttributeSprite.h"

#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"


KXAttributeSprite::KXAttributeSprite(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXAttribute(name, owner, flags)
{
}

KXAttributeSprite::KXAttributeSprite(const std::string& name, KXAttributeOwner* owner, const KXAttributeSprite& source)
    : KXAttribute(name, owner, source)
    , m_excludedFromAtlas(source.m_excludedFromAtlas)
{
    // The flag is copied in the initialiser list first, because this call passes it on to the
    // container.
    setSpriteContainer(source.m_spriteContainer, true);
}

KXAttributeSprite::~KXAttributeSprite()
{
    // The container was given a raw pointer to this attribute, so it has to drop it before the
    // attribute is gone.
    if (m_spriteContainer) {
        m_spriteContainer->removeReference(this);
    }
    m_spriteContainer.reset();
}

void KXAttributeSprite::registerKeys()
{
    KXAttribute::registerKeys();
    // Uses the same condition as packConnections, which writes "value" only when a container is
    // set.
    if (m_spriteContainer) {
        KXMessagePackKeys::collectKey("value");
    }
}

// Left empty, like unpack and initWithDictionary, because the reference travels with the
// connections instead of the plain values.
void KXAttributeSprite::pack(KXMessagePackMap&)
{
}

void KXAttributeSprite::unpack(const KXMessagePackMap&)
{
}

void KXAttributeSprite::packConnections(KXMessagePackMap& map)
{
    KXAttribute::packConnections(map);
    if (m_spriteContainer) {
        map.put("value", static_cast<std::uint32_t>(m_spriteContainer->id()));
    }
}

void KXAttributeSprite::unpackConnections(const KXMessagePackMap& map)
{
    KXAttribute::unpackConnections(map);
    std::uint32_t id = 0;
    if (!map.get("value", id)) {
        return;
    }
    if (std::shared_ptr<KXModelSpriteContainer> container = findContainer(id)) {
        setSpriteContainer(container, true);
    }
}

void KXAttributeSprite::initWithDictionary(sg::SGDictionary*)
{
}

void KXAttributeSprite::initConnectionWithDictionary(sg::SGDictionary* dictionary)
{
    KXAttribute::initConnectionWithDictionary(dictionary);
    // A null dictionary gives null text, so it is handled together with empty text and leaves the
    // container alone.
    const sg::SGString* text = dictionary != nullptr ? dictionary->valueForKey("value") : nullptr;
    if (text == nullptr || text->length() == 0) {
        return;
    }
    setSpriteContainer(findContainer(text->uintValue()), true);
}

sg::SGDictionary* KXAttributeSprite::connectionDictionary() const
{
    sg::SGDictionary* dictionary = KXAttribute::connectionDictionary();
    if (m_spriteContainer) {
        dictionary->setObject(sg::SGString::createWithFormat("%u", static_cast<unsigned>(m_spriteContainer->id())),
                              "value");
    }
    return dictionary;
}

void KXAttributeSprite::setSpriteContainer(const std::shared_ptr<KXModelSpriteContainer>& container, bool silent)
{
    // The argument may be a reference to m_spriteContainer itself, as returned by
    // spriteContainer(); this copy holds the target while the old reference is dropped.
    const std::shared_ptr<KXModelSpriteContainer> kept = container;
    if (m_spriteContainer) {
        m_spriteContainer->removeReference(this);
    }
    m_spriteContainer = kept;
    if (m_spriteContainer) {
        m_spriteContainer->addReference(this);
        m_spriteContainer->setExcludedFromAtlas(m_excludedFromAtlas);
    }
    if (!silent) {
        valueChanged(KXAttributeChangeValue);
    }
}

void KXAttributeSprite::setExcludedFromAtlas(bool excluded)
{
    m_excludedFromAtlas = excluded;
    if (m_spriteContainer) {
        m_spriteContainer->setExcludedFromAtlas(excluded);
    }
}

std::shared_ptr<KXModelSpriteContainer> KXAttributeSprite::findContainer(std::uint32_t id)
{
    std::shared_ptr<KXModel> model = KXModelController::shared()->getModel(id);
    // The exact type match makes the static cast below valid; a model of another class, even a
    // derived one with its own type id, yields an empty pointer.
    if (!model || model->typeId() != KXModelSpriteContainer::staticType()) {
        return std::shared_ptr<KXModelSpriteContainer>();
    }
    return std::static_pointer_cast<KXModelSpriteContainer>(model);
}
