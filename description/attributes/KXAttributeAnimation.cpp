/*
 * Forwards both constructors to the animation base and adds no state, so whatever a copy takes
 * from its source is decided in that base.
 */
#include "description/attributes/KXAttributeAnimation.h"

#include "description/models/resources/KXModelAnimation.h"

KXAttributeAnimation::KXAttributeAnimation(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXBaseAttributeAnimation(name, owner, flags)
{
}

KXAttributeAnimation::KXAttributeAnimation(const std::string& name, KXAttributeOwner* owner,
                                           const KXAttributeAnimation& source)
    : KXBaseAttributeAnimation(name, owner, source)
{
}
