/*
 * Describes a trail by a texture and six numbers, plus a small square collision polygon. Creation
 * runs the attribute table and then makes the polygon; copying re-binds the members to the copied
 * attributes and makes a new polygon. Getters return an empty pointer or 0 when their member is
 * null.
 */
#include "description/models/objects/KXModelObjectTrail.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXOwnCollisionShape.h"
#include "description/models/resources/KXModelSpriteContainer.h"

const KXAttributeTable<KXModelObjectTrail>& KXModelObjectTrail::attributeTable()
{
    static const KXAttributeTable<KXModelObjectTrail> table = {
        kxAttribute(&KXModelObjectTrail::m_texture, "Texture").then([](KXAttributeSprite& texture) {
            // Runs on the attribute itself, as the row has no shorthand for this setting.
            texture.setExcludedFromAtlas(true);
        }),
        kxAttribute(&KXModelObjectTrail::m_startWidth, "Start Width").value(15.0f),
        kxAttribute(&KXModelObjectTrail::m_endWidth, "End Width").value(5.0f),
        kxAttribute(&KXModelObjectTrail::m_speed, "Speed").value(50.0f),
        kxAttribute(&KXModelObjectTrail::m_length, "Length").value(300.0f),
        kxAttribute(&KXModelObjectTrail::m_waveHeight, "Wave Height"),
        kxAttribute(&KXModelObjectTrail::m_waveLength, "Wave Length").value(50.0f),
    };
    return table;
}

KXModelObjectTrail::KXModelObjectTrail(const std::string& name)
    : KXModelObjectAsset(name)
{
    attributeTable().create(*this);
    // A fixed 10 x 10 square that does not follow the width or length settings.
    m_ownCollisionShape = kxMakeOwnCollisionShape(10.0f);
}

KXModelObjectTrail::KXModelObjectTrail(const KXModelObjectTrail& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
    // Needed before the getters are used: without it they would return their fallbacks and ignore
    // the copied values.
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelPolygon> KXModelObjectTrail::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectTrail::defaultSize(float) const
{
    // Larger than the 10 x 10 collision square, so do not take one for the other.
    return sg::SGSize(60.0f, 60.0f);
}

std::shared_ptr<KXModelSpriteContainer> KXModelObjectTrail::texture() const
{
    return m_texture != nullptr ? m_texture->spriteContainer() : nullptr;
}

float KXModelObjectTrail::startWidth() const
{
    // A new trail reads 15 here and 5 from endWidth(); the 0 stands for a null member.
    return kxValueOr(m_startWidth, 0.0f);
}

float KXModelObjectTrail::endWidth() const
{
    return kxValueOr(m_endWidth, 0.0f);
}

float KXModelObjectTrail::speed() const
{
    return kxValueOr(m_speed, 0.0f);
}

float KXModelObjectTrail::length() const
{
    return kxValueOr(m_length, 0.0f);
}

float KXModelObjectTrail::waveHeight() const
{
    // This row sets no default of its own in the table, unlike the other numbers.
    return kxValueOr(m_waveHeight, 0.0f);
}

float KXModelObjectTrail::waveLength() const
{
    return kxValueOr(m_waveLength, 0.0f);
}
