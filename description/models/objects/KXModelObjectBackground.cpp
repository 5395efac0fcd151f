#include "description/models/objects/KXModelObjectBackground.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelSpriteContainer.h"

const KXAttributeTable<KXModelObjectBackground>& KXModelObjectBackground::attributeTable()
{
    static const KXAttributeTable<KXModelObjectBackground> table = {
        kxAttribute(&KXModelObjectBackground::m_image, "Image"),
        kxAttribute(&KXModelObjectBackground::m_speed, "Speed"),
        kxAttribute(&KXModelObjectBackground::m_tilingOffset, "Tiling Offset"),
        kxAttribute(&KXModelObjectBackground::m_fixedRotation, "Fixed Rotation"),
    };
    return table;
}

KXModelObjectBackground::KXModelObjectBackground(const std::string& name)
    : KXModelObject(name)
{
    attributeTable().create(*this);
}

KXModelObjectBackground::KXModelObjectBackground(const KXModelObjectBackground& source)
    : KXModelObject(source)
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelSpriteContainer> KXModelObjectBackground::mainAnimation() const
{
    return m_image != nullptr ? m_image->spriteContainer() : nullptr;
}

float KXModelObjectBackground::speed() const
{
    return kxValueOr(m_speed, 0.0f);
}

float KXModelObjectBackground::tilingOffset() const
{
    return kxValueOr(m_tilingOffset, 0.0f);
}

bool KXModelObjectBackground::fixedRotation() const
{
    return m_fixedRotation != nullptr && m_fixedRotation->value();
}
