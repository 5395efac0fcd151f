/*
 * Forwards construction to the model-reference template and includes KXModelAsset in full, which
 * the attribute's header only forward-declares.
 */
#include "description/attributes/KXAttributeAsset.h"

#include "description/models/assets/KXModelAsset.h"

KXAttributeAsset::KXAttributeAsset(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXBaseAttributeModel<KXModelAsset>(name, owner, flags)
{
}

KXAttributeAsset::KXAttributeAsset(const std::string& name, KXAttributeOwner* owner, const KXAttributeAsset& source)
    : KXBaseAttributeModel<KXModelAsset>(name, owner, source)
{
}
