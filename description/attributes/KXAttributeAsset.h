#pragma once

#include <string>

#include "description/attributes/KXBaseAttributeModel.h"

class KXModelAsset;

// A reference to a designer asset model (any kind of KXModelAsset); a copy shares the asset.
class KXAttributeAsset : public KXBaseAttributeModel<KXModelAsset> {
    KX_ATTRIBUTE_CLASS(KXAttributeAsset)

public:
    KXAttributeAsset(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXAttributeAsset(const std::string& name, KXAttributeOwner* owner, const KXAttributeAsset& source);
};
