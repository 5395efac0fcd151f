#pragma once

#include <cstddef>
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

// Attributes of an animation: a group of object models played together by a clock that runs at
// "Speed" and restarts after "Duration" seconds, looping or stopping. Keeps its object children
// (every kind of KXModelObject) in its object list.
class KXBaseModelAnimation : public KXModel {
public:
    explicit KXBaseModelAnimation(const std::string& name);
    // The root copy with the members re-bound; the list starts empty and fills as the children are
    // copied.
    KXBaseModelAnimation(const KXBaseModelAnimation& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    const std::vector<std::shared_ptr<KXModelObject>>& objects() const { return m_objects.items(); }
    // The object at that index of the list; empty past its end.
    std::shared_ptr<KXModelObject> object(std::size_t index) const;
    // Takes every object out of the list, then removes each from the children, each removal notifying.
    void removeAllObjects();

    // "Speed" (1 when re-bound empty), "Duration" (0) and "Loop" (true).
    float speed() const;
    float duration() const;
    bool loop() const;
    // The whole part of duration x 30, saturated at the type's limits; 0 for a negative or NaN duration.
    std::uint32_t frameCount() const;
    // Clamp, store and notify on change.
    void setDuration(float seconds);
    void setLoop(bool loop);

protected:
    static const KXAttributeTable<KXBaseModelAnimation>& attributeTable();

    KXAttributeFloat* m_speed = nullptr;
    KXAttributeFloat* m_duration = nullptr;
    KXAttributeBool* m_loop = nullptr;

private:
    KXTypedChildList<KXModelObject, true> m_objects;
};
