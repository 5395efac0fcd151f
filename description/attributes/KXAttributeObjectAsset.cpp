/*
 * Hands both constructors on to the model-reference template; the KXModelObjectAsset include
 * completes the type that the attribute's header merely forward-declares.
 */
#include "description/attributes/KXAttributeObjectAsset.h"

#include "description/models/objects/KXModelObjectAsset.h"

KXAttributeObjectAsset::KXAttributeObjectAsset(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXBaseAttributeModel<KXModelObjectAsset>(name, owner, flags)
{
}

KXAttributeObjectAsset::KXAttributeObjectAsset(const std::string& name, KXAttributeOwner* owner, const KXAttributeObjectAsset& source)
    : KXBaseAttributeModel<KXModelObjectAsset>(name, owner, source)
{
}
