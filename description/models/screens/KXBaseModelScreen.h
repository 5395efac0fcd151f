#pragma once

#include <memory>
#include <string>
#include <vector>

#include "description/models/KXTypedChildList.h"
#include "description/models/objects/KXModelCompound.h"
#include "description/models/objects/KXModelObject.h"

// Attributes of an interface screen: keeps its placed-object children (every kind of
// KXModelObject) in its object list. Answers the family operations as KXModelCompound.
class KXBaseModelScreen : public KXModelCompound {
public:
    explicit KXBaseModelScreen(const std::string& name);
    // The compound copy; the object list starts empty and fills as the children are copied.
    KXBaseModelScreen(const KXBaseModelScreen& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    // A new list of the screen's objects in the order they were added; changing it leaves the
    // screen unchanged.
    virtual std::vector<std::shared_ptr<KXModelObject>> objects() const;

private:
    KXTypedChildList<KXModelObject, true> m_objects;
};
