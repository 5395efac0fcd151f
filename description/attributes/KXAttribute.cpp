/*
 * Passes both constructors straight to KXBaseAttribute; the copying one is given its own name and
 * owner.
 */
#include "description/attributes/KXAttribute.h"

KXAttribute::KXAttribute(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXBaseAttribute(name, owner, flags)
{
}

KXAttribute::KXAttribute(const std::string& name, KXAttributeOwner* owner, const KXAttribute& source)
    : KXBaseAttribute(name, owner, source)
{
}
