/*
 * Spreads the members of a group over consecutive z orders by their position. Each update scans
 * the world layer for members, takes their lowest z order as the base, sorts them by x or y and
 * writes the new z orders back. No list is kept between updates, so an object that joins or leaves
 * the layer is noticed by the next scan.
 */
#include "player/objects/KXPObjectGroup.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "description/models/KXModelChoices.h"
#include "description/models/objects/KXBaseModelObjectGroup.h"
#include "engine/base/SGArray.h"

KXPObjectGroup::KXPObjectGroup(const std::shared_ptr<KXBaseModelObjectGroup>& model)
    : KXPObject(model)
{
    setType(KXPObjectTypeGroup);
}

KXPObjectGroup* KXPObjectGroup::create(const std::shared_ptr<KXBaseModelObjectGroup>& model)
{
    if (!model) {
        return nullptr;
    }
    auto* group = new KXPObjectGroup(model);
    group->autorelease();
    return group;
}

void KXPObjectGroup::update(float)
{
    const auto& group = static_cast<const KXBaseModelObjectGroup&>(*m_model);
    if (!group.autoDepthSorting() || group.children().empty() || !m_worldLayer) {
        return;
    }
    const bool anyCharacter = group.characterCount() > 0;
    std::vector<KXPObject*> members;
    for (unsigned int i = 0; i < m_worldLayer->getChildrenCount(); ++i) {
        auto* object = dynamic_cast<KXPObject*>(m_worldLayer->getChildren()->objectAtIndex(i));
        if (!object || object == this) {
            continue;
        }
        // The running character may be built from the selected character, not the placed one.
        const bool member = (object->model() && group.hasChild(object->model())) ||
                            (anyCharacter && object->getType() == KXPObjectTypeCharacter);
        if (member) {
            members.push_back(object);
        }
    }
    int z0 = 10000;
    if (!members.empty()) {
        // Starting from the lowest z order keeps the base from drifting: members at 5, 3 and 9 get
        // 3, 4 and 5, and the next update finds 3 again.
        z0 = INT_MAX;
        for (KXPObject* member : members) {
            z0 = std::min(z0, member->getZOrder());
        }
    }
    // "gAxisX" compares the y coordinate, any other direction the x coordinate.
    const bool byY = groupSortDirectionFromText(group.sortDirection()) == KXGroupSortDirection::gAxisX;
    // The ascending choice puts the larger coordinate first: with y 300 and 100, the member at 300
    // gets z0 and the one at 100 gets z0 + 1.
    const bool largerFirst = groupSortOrderFromText(group.sortOrder()) == KXGroupSortOrder::gSortAsc;
    // Stable, so members with equal coordinates keep the order in which the scan found them.
    std::stable_sort(members.begin(), members.end(), [byY, largerFirst](KXPObject* a, KXPObject* b) {
        const float ca = byY ? a->getPositionY() : a->getPositionX();
        const float cb = byY ? b->getPositionY() : b->getPositionX();
        return largerFirst ? ca > cb : ca < cb;
    });
    for (std::size_t i = 0; i < members.size(); ++i) {
        members[i]->setZOrder(z0 + static_cast<int>(i));
    }
}
