#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectGroup.h"

// Group layer model: its members are its children. A copy has no members; the copy of a level
// section attaches the copied members.
class KXModelObjectGroup : public KXBaseModelObjectGroup {
    KX_MODEL_IDENTITY(KXModelObjectGroup, KXModelObject, "My Group Layer")

public:
    explicit KXModelObjectGroup(const std::string& name)
        : KXBaseModelObjectGroup(name)
    {
    }
    KXModelObjectGroup(const KXModelObjectGroup& source)
        : KXBaseModelObjectGroup(source)
    {
    }

    // A copy with the group's attributes and no children, whatever deep says; registered when asked
    // and the group is registered.
    KXModel::Pointer clone(bool deep, bool registerCopy) override;
};
