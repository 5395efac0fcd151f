#include "description/models/objects/KXModelObjectGroup.h"

KXModel::Pointer KXModelObjectGroup::clone(bool, bool registerCopy)
{
    std::shared_ptr<KXModelObjectGroup> copy = create(*this);
    if (registerCopy) {
        copy->registerIfOriginalRegistered(*this);
    }
    return copy;
}
