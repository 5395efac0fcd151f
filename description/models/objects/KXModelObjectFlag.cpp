#include "description/models/objects/KXModelObjectFlag.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXOwnCollisionShape.h"
#include "description/models/resources/KXModelSpriteContainer.h"

const KXAttributeTable<KXModelObjectFlag>& KXModelObjectFlag::attributeTable()
{
    static const KXAttributeTable<KXModelObjectFlag> table = {
        kxAttribute(&KXModelObjectFlag::m_texture, "Texture").then([](KXAttributeSprite& texture) {
            texture.setExcludedFromAtlas(true);
        }),
        kxAttribute(&KXModelObjectFlag::m_startWidth, "Start Width").value(50.0f),
        kxAttribute(&KXModelObjectFlag::m_endWidth, "End Width").value(50.0f),
        kxAttribute(&KXModelObjectFlag::m_speed, "Speed").value(100.0f),
        kxAttribute(&KXModelObjectFlag::m_length, "Length").value(200.0f),
        kxAttribute(&KXModelObjectFlag::m_waveHeight, "Wave Height").value(100.0f),
        kxAttribute(&KXModelObjectFlag::m_waveLength, "Wave Length").value(100.0f),
    };
    return table;
}

KXModelObjectFlag::KXModelObjectFlag(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
    attributeTable().create(*this);
}

KXModelObjectFlag::KXModelObjectFlag(const KXModelObjectFlag& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelPolygon> KXModelObjectFlag::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectFlag::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}

const std::shared_ptr<KXModelSpriteContainer>& KXModelObjectFlag::texture() const
{
    static const std::shared_ptr<KXModelSpriteContainer> none;
    return m_texture != nullptr ? m_texture->spriteContainer() : none;
}

float KXModelObjectFlag::startWidth() const
{
    return kxValueOr(m_startWidth, 0.0f);
}

float KXModelObjectFlag::endWidth() const
{
    return kxValueOr(m_endWidth, 0.0f);
}

float KXModelObjectFlag::speed() const
{
    return kxValueOr(m_speed, 0.0f);
}

float KXModelObjectFlag::length() const
{
    return kxValueOr(m_length, 0.0f);
}

float KXModelObjectFlag::waveHeight() const
{
    return kxValueOr(m_waveHeight, 0.0f);
}

float KXModelObjectFlag::waveLength() const
{
    return kxValueOr(m_waveLength, 0.0f);
}
