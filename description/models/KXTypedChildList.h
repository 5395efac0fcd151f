#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "description/store/KXModel.h"

// A model's typed list of children, kept in step by its child hooks and never stored. Takes the
// children of class T (exactly, or any subclass when Family is true) in the order they are added.
template <class T, bool Family>
class KXTypedChildList {
public:
    using List = std::vector<std::shared_ptr<T>>;

    // Appends a child of the list's kind at the end, wherever it was inserted among the children.
    void childAdded(const KXModel::Pointer& child)
    {
        if (child && (Family ? child->isKindOf(T::staticType()) : child->typeId() == T::staticType())) {
            m_items.push_back(std::static_pointer_cast<T>(child));
        }
    }
    // Drops the first entry holding that very model.
    void childRemoved(const KXModel::Pointer& child)
    {
        auto it = std::find_if(m_items.begin(), m_items.end(),
                               [&child](const std::shared_ptr<T>& item) { return item == child; });
        if (it != m_items.end()) {
            m_items.erase(it);
        }
    }
    void clear() { m_items.clear(); }

    const List& items() const { return m_items; }

private:
    List m_items;
};
