/*
 * Holds a single animation reference and hands out its model; the frame is not chosen here. The
 * one-entry table serves both constructors, creating the attribute for a new component and
 * rebinding the pointer for a copy.
 */
#include "description/models/components/KXModelComponentRotationMapper.h"

#include "description/attributes/KXAttributeAnimation.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelAnimation.h"

using Mapper = KXModelComponentRotationMapper;

const KXAttributeTable<Mapper>& KXModelComponentRotationMapper::attributeTable()
{
    // Built once, on the first construction of a component, and shared by all later ones.
    static const KXAttributeTable<Mapper> table = {
        kxAttribute(&Mapper::m_animation, "Animation"),
    };
    return table;
}

KXModelComponentRotationMapper::KXModelComponentRotationMapper(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXModelComponentRotationMapper::KXModelComponentRotationMapper(const KXModelComponentRotationMapper& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelAnimation> Mapper::animation() const { return kxModelOf(m_animation); }
