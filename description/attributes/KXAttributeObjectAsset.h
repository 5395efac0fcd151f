#pragma once

#include <string>

#include "description/attributes/KXBaseAttributeModel.h"

class KXModelObjectAsset;

// A reference to an object-asset model (any kind of KXModelObjectAsset); a copy shares it.
class KXAttributeObjectAsset : public KXBaseAttributeModel<KXModelObjectAsset> {
    KX_ATTRIBUTE_CLASS(KXAttributeObjectAsset)

public:
    KXAttributeObjectAsset(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXAttributeObjectAsset(const std::string& name, KXAttributeOwner* owner, const KXAttributeObjectAsset& source);
};
