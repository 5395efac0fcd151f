/*
 * Forwards construction to the model-reference template and brings in the full KXModelObject type,
 * since the attribute's header has only a forward declaration.
 */
#include "description/attributes/KXAttributeObject.h"

#include "description/models/objects/KXModelObject.h"

KXAttributeObject::KXAttributeObject(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXBaseAttributeModel<KXModelObject>(name, owner, flags)
{
}

KXAttributeObject::KXAttributeObject(const std::string& name, KXAttributeOwner* owner, const KXAttributeObject& source)
    : KXBaseAttributeModel<KXModelObject>(name, owner, source)
{
}
