/*
 * Clones a level section in order: copy the section, register the copy if wanted, then copy its
 * objects.
 */
#include "description/models/screens/KXModelLevelSection.h"

KXModel::Pointer KXModelLevelSection::clone(bool deep, bool registerCopy)
{
    std::shared_ptr<KXModelLevelSection> copy = create(*this);
    if (registerCopy) {
        copy->registerIfOriginalRegistered(*this);
    }
    copy->copyObjectsWithLinkers(*this, deep, registerCopy, false);
    return copy;
}
