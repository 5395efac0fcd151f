#pragma once

#include <memory>
#include <string>
#include <vector>

#include "description/models/KXTypedChildList.h"
#include "description/models/objects/KXModelObject.h"
#include "description/store/KXModel.h"

// Attributes of an animation: keeps its object children (every kind of KXModelObject) in its object list.
class KXBaseModelAnimation : public KXModel {
public:
    explicit KXBaseModelAnimation(const std::string& name);
    // The root copy; the list starts empty and fills as the children are copied.
    KXBaseModelAnimation(const KXBaseModelAnimation& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    const std::vector<std::shared_ptr<KXModelObject>>& objects() const { return m_objects.items(); }

private:
    KXTypedChildList<KXModelObject, true> m_objects;
};
