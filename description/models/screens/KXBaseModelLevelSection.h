#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXTypedChildList.h"
#include "description/models/objects/KXModelObject.h"
#include "description/store/KXModel.h"

class KXAttributeBool;
class KXAttributeFloat;

// Attributes of a level section: its flags, distance window, width and cooldown. Keeps its
// placed-object children (every kind of KXModelObject) in its object list; its linkers are children
// too. Two plain values belong to the game scene: the cooldown counter and the placement offset
// (never stored, copied with the section). Answers the family operations as KXModel.
class KXBaseModelLevelSection : public KXModel {
public:
    explicit KXBaseModelLevelSection(const std::string& name);
    // The root copy with both plain values; no children and an empty object list.
    KXBaseModelLevelSection(const KXBaseModelLevelSection& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    bool initSection() const;
    bool muted() const;
    bool solo() const;
    float startDistance() const;
    float endDistance() const;
    float width() const;
    // "Play Cooldown" truncated toward zero (saturating at the int limits, NaN as 0).
    int playCooldown() const;

    // Clamp, store and notify a change; nothing when the value is the same. Other sections are
    // untouched.
    virtual void setMuted(bool muted);
    virtual void setSolo(bool solo);

    // Whether the game scene may draw the section as the next one at distance d: not an init
    // section, not muted, cooldown counter below 1, and d in [Start Distance, End Distance) (a
    // negative end leaves the window open upwards) or the section is solo.
    bool isEligible(float distance) const;

    const std::vector<std::shared_ptr<KXModelObject>>& objects() const { return m_objects.items(); }
    // The object at that position of the object list, empty past its end.
    std::shared_ptr<KXModelObject> objectAt(std::size_t index) const;

    std::int32_t cooldownCounter() const { return m_cooldownCounter; }
    void setCooldownCounter(std::int32_t counter) { m_cooldownCounter = counter; }
    float placementOffset() const { return m_placementOffset; }
    void setPlacementOffset(float offset) { m_placementOffset = offset; }

    // Run on a copy: replaces its children, silently, with the source's. Shallow: the source's own
    // children, linkers included. Deep: a deep clone of every child but the linkers (registered when
    // registerCopies is set and the child is registered), each copied group given the copies of its
    // members (or a member itself when it has no copy), then a copy of each linker whose "Object A"
    // and "Object B" both have copies among the direct children, joining those copies. skipCharacters
    // leaves placed characters out of a deep copy (the section's own clone passes false).
    void copyObjectsWithLinkers(const KXBaseModelLevelSection& source, bool deep, bool registerCopies,
                                bool skipCharacters);

protected:
    static const KXAttributeTable<KXBaseModelLevelSection>& attributeTable();

    KXAttributeBool* m_initSection = nullptr;
    KXAttributeBool* m_muted = nullptr;
    KXAttributeBool* m_solo = nullptr;
    KXAttributeFloat* m_startDistance = nullptr;
    KXAttributeFloat* m_endDistance = nullptr;
    KXAttributeFloat* m_width = nullptr;
    KXAttributeFloat* m_playCooldown = nullptr;

private:
    KXTypedChildList<KXModelObject, true> m_objects;
    std::int32_t m_cooldownCounter = 0;
    float m_placementOffset = 0.0f;
};
