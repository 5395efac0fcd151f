#pragma once

#include <memory>
#include <string>
#include <vector>

#include "description/models/KXTypedChildList.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreen.h"

// Attributes of a world: keeps its level-section children (exactly KXModelLevelSection) in its
// section list. Answers the family operations as KXModelScreen.
class KXBaseModelScreenScene : public KXModelScreen {
public:
    explicit KXBaseModelScreenScene(const std::string& name);
    // The screen copy; the section list starts empty and fills as the children are copied.
    KXBaseModelScreenScene(const KXBaseModelScreenScene& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    const std::vector<std::shared_ptr<KXModelLevelSection>>& levelSections() const { return m_levelSections.items(); }
    // The world's own objects, then every level section's objects in section order.
    std::vector<std::shared_ptr<KXModelObject>> objects() const override;

private:
    KXTypedChildList<KXModelLevelSection, false> m_levelSections;
};
