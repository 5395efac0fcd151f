/*
 * Describes a light as a placeable asset with three attributes and a fixed body. The attributes
 * come from the static table, while the collision polygon and default size are constants of the
 * class and do not follow the radius. Each constructor builds the polygon first and then creates
 * or re-binds the attributes.
 */
#include "description/models/objects/KXBaseModelObjectLight.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXOwnCollisionShape.h"

const KXAttributeTable<KXBaseModelObjectLight>& KXBaseModelObjectLight::attributeTable()
{
    static const KXAttributeTable<KXBaseModelObjectLight> table = {
        kxAttribute(&KXBaseModelObjectLight::m_radius, "Radius").value(25.0f),
        kxAttribute(&KXBaseModelObjectLight::m_color, "Color").value(sg::sgColor4F{255.0f, 255.0f, 255.0f, 255.0f}),
        kxAttribute(&KXBaseModelObjectLight::m_castShadow, "Cast Shadow").value(false),
    };
    return table;
}

KXBaseModelObjectLight::KXBaseModelObjectLight(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
    attributeTable().create(*this);
}

// Makes a fresh polygon instead of sharing the source's pointer, so changing one light's shape
// leaves the other's alone.
KXBaseModelObjectLight::KXBaseModelObjectLight(const KXBaseModelObjectLight& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelPolygon> KXBaseModelObjectLight::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXBaseModelObjectLight::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}

float KXBaseModelObjectLight::radius() const
{
    return kxValueOr(m_radius, 0.0f);
}

sg::sgColor4F KXBaseModelObjectLight::color() const
{
    // Without the attribute the colour is all zeros, including alpha, unlike the full 255 in each
    // channel that a new light starts with.
    return m_color != nullptr ? m_color->value() : sg::sgColor4F{0.0f, 0.0f, 0.0f, 0.0f};
}

bool KXBaseModelObjectLight::castShadow() const
{
    return m_castShadow != nullptr && m_castShadow->value();
}
