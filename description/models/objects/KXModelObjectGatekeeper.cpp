#include "description/models/objects/KXModelObjectGatekeeper.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXOwnCollisionShape.h"

const KXAttributeTable<KXModelObjectGatekeeper>& KXModelObjectGatekeeper::attributeTable()
{
    static const KXAttributeTable<KXModelObjectGatekeeper> table = {
        kxAttribute(&KXModelObjectGatekeeper::m_passedAmount, "Passed Amount").value(1.0f),
    };
    return table;
}

KXModelObjectGatekeeper::KXModelObjectGatekeeper(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
    attributeTable().create(*this);
}

KXModelObjectGatekeeper::KXModelObjectGatekeeper(const KXModelObjectGatekeeper& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelPolygon> KXModelObjectGatekeeper::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectGatekeeper::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}

float KXModelObjectGatekeeper::passedAmount() const
{
    return kxValueOr(m_passedAmount, 0.0f);
}
