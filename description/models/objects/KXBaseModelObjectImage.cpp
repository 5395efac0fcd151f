/*
 * Ties the image's three attributes to member pointers through one static table and answers
 * questions about the picture from them. Both constructors use that table after the base part is
 * built: a new object creates its attributes, a copy points its members at its own. From then on,
 * getters and setters read and write through those pointers, with a fallback or no action where
 * one is null.
 */
#include "description/models/objects/KXBaseModelObjectImage.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/attributes/KXAttributeString.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelSpriteContainer.h"

using Image = KXBaseModelObjectImage;

const KXAttributeTable<KXBaseModelObjectImage>& KXBaseModelObjectImage::attributeTable()
{
    static const KXAttributeTable<KXBaseModelObjectImage> table = {
        kxAttribute(&Image::m_image, "Image"),
        kxAttribute(&Image::m_autohide, "Autohide"),
        kxAttribute(&Image::m_stickToEdge, "Stick To Edge").value(true),
    };
    return table;
}

KXBaseModelObjectImage::KXBaseModelObjectImage(const std::string& name)
    : KXModelObject(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectImage::KXBaseModelObjectImage(const KXBaseModelObjectImage& source)
    : KXModelObject(source)
{
    attributeTable().rebind(*this);
}

void KXBaseModelObjectImage::attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind)
{
    KXModelObject::attributeChanged(attribute, kind);
    // The base hook has already run for whatever changed; beyond this point a change of the name
    // matters and nothing else. The null test on the picture attribute covers a change that
    // arrives before the table has bound it.
    if (attribute == nullptr || attribute != nameAttribute() || m_image == nullptr) {
        return;
    }
    const std::shared_ptr<KXModelSpriteContainer> container = m_image->spriteContainer();
    if (container) {
        container->setName(name());
    }
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelObjectImage::mainAnimation() const
{
    return m_image != nullptr ? m_image->spriteContainer() : std::shared_ptr<KXModelSpriteContainer>();
}

float KXBaseModelObjectImage::autohide() const
{
    return kxValueOr(m_autohide, 0.0f);
}

bool KXBaseModelObjectImage::stickToEdge() const
{
    // The fallback differs from the starting value: a created attribute begins as true, while a
    // null pointer reads as false.
    return kxValueOr(m_stickToEdge, false);
}

void KXBaseModelObjectImage::setImage(const std::shared_ptr<KXModelSpriteContainer>& container)
{
    if (m_image != nullptr) {
        m_image->setSpriteContainer(container, false);
    }
}

void KXBaseModelObjectImage::setStickToEdge(bool stick)
{
    if (m_stickToEdge != nullptr) {
        m_stickToEdge->setValue(stick, false);
    }
}
