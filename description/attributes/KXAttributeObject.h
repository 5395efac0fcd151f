#pragma once

#include <string>

#include "description/attributes/KXBaseAttributeModel.h"

class KXModelObject;

// A reference to a placed object model (any kind of KXModelObject); a copy shares the object.
class KXAttributeObject : public KXBaseAttributeModel<KXModelObject> {
    KX_ATTRIBUTE_CLASS(KXAttributeObject)

public:
    KXAttributeObject(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXAttributeObject(const std::string& name, KXAttributeOwner* owner, const KXAttributeObject& source);
};
