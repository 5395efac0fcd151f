#pragma once

#include <memory>
#include <string>
#include <vector>

#include "description/models/KXTypedChildList.h"
#include "description/models/components/KXModelComponent.h"
#include "description/store/KXModel.h"

// A model that holds behaviour components among its children; keeps them (every kind of
// KXModelComponent) in its component list in the order they were added.
class KXBaseModelCompound : public KXModel {
public:
    explicit KXBaseModelCompound(const std::string& name);
    // The root copy; the component list starts empty and fills as the children are copied.
    KXBaseModelCompound(const KXBaseModelCompound& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    const std::vector<std::shared_ptr<KXModelComponent>>& components() const { return m_components.items(); }

private:
    KXTypedChildList<KXModelComponent, true> m_components;
};
