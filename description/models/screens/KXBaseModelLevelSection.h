#pragma once

#include <memory>
#include <string>
#include <vector>

#include "description/models/KXTypedChildList.h"
#include "description/models/objects/KXModelObject.h"
#include "description/store/KXModel.h"

// Attributes of a level section: keeps its placed-object children (every kind of KXModelObject)
// in its object list; its linkers are children too. Answers the family operations as KXModel.
class KXBaseModelLevelSection : public KXModel {
public:
    explicit KXBaseModelLevelSection(const std::string& name);
    // The root copy; no children and an empty object list.
    KXBaseModelLevelSection(const KXBaseModelLevelSection& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    const std::vector<std::shared_ptr<KXModelObject>>& objects() const { return m_objects.items(); }

    // Run on a copy: replaces its children, silently, with the source's. Shallow: the source's own
    // children, linkers included. Deep: a deep clone of every child but the linkers (registered when
    // registerCopies is set and the child is registered), each copied group given the copies of its
    // members (or a member itself when it has no copy), then a copy of each linker whose "Object A"
    // and "Object B" both have copies, joining those copies. skipCharacters leaves placed characters
    // out of a deep copy.
    void copyObjectsWithLinkers(const KXBaseModelLevelSection& source, bool deep, bool registerCopies,
                                bool skipCharacters);

private:
    KXTypedChildList<KXModelObject, true> m_objects;
};
