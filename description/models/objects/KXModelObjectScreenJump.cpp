/*
 * Describes a screen-jump zone by two attributes and a fixed square collision polygon. Creation
 * builds the attributes from the table, while copying re-binds the members to the attributes of
 * the base copy. Both constructors make their own polygon.
 */
#include "description/models/objects/KXModelObjectScreenJump.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/objects/KXOwnCollisionShape.h"

const KXAttributeTable<KXModelObjectScreenJump>& KXModelObjectScreenJump::attributeTable()
{
    static const KXAttributeTable<KXModelObjectScreenJump> table = {
        kxAttribute(&KXModelObjectScreenJump::m_function, "Function"),
        kxAttribute(&KXModelObjectScreenJump::m_pauseCurrentWorld, "Pause Current World"),
    };
    return table;
}

KXModelObjectScreenJump::KXModelObjectScreenJump(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
    attributeTable().create(*this);
}

KXModelObjectScreenJump::KXModelObjectScreenJump(const KXModelObjectScreenJump& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
    // The polygon is not a child, so the base copy cannot bring it along; the initializer above
    // makes a new one.
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelPolygon> KXModelObjectScreenJump::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectScreenJump::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}

const std::string& KXModelObjectScreenJump::function() const
{
    // Static, so the returned reference stays valid when the member is null.
    static const std::string empty;
    return m_function != nullptr ? m_function->value() : empty;
}

bool KXModelObjectScreenJump::pauseCurrentWorld() const
{
    return m_pauseCurrentWorld != nullptr && m_pauseCurrentWorld->value();
}
