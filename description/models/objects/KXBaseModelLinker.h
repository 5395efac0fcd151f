#pragma once

#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeTable.h"
#include "description/store/KXModel.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeObject;
class KXModelLinker;
class KXModelObject;

// Attributes of a linker: a motor joint between two placed objects of a level section ("Object A"
// carries the joint, "Object B" is attached to it). The objects list the linker's attributes among
// their references, which is how an object finds its linkers.
class KXBaseModelLinker : public KXModel {
public:
    explicit KXBaseModelLinker(const std::string& name);
    // The root copy with the members re-bound; the copy refers to the same objects.
    KXBaseModelLinker(const KXBaseModelLinker& source);

    // The referenced objects; empty when unset.
    std::shared_ptr<KXModelObject> objectA() const;
    std::shared_ptr<KXModelObject> objectB() const;
    // "Speed" (0), "Torque" (200) and "Button Activated" (false); defaults for a member re-bound empty.
    float speed() const;
    float torque() const;
    bool buttonActivated() const;
    // Points "Object A" and then "Object B" at the objects, moving each reference that changes without
    // notifying per attribute; then, unless silent, notifies the listeners once (even without change).
    void setObjects(const std::shared_ptr<KXModelObject>& objectA, const std::shared_ptr<KXModelObject>& objectB,
                    bool silent);
    // Whether the two objects may be joined: both set, not the same object and neither a descendant of
    // the other. A refused join is logged.
    bool canJoin() const;

protected:
    static const KXAttributeTable<KXBaseModelLinker>& attributeTable();

    KXAttributeObject* m_objectA = nullptr;
    KXAttributeObject* m_objectB = nullptr;
    KXAttributeFloat* m_speed = nullptr;
    KXAttributeFloat* m_torque = nullptr;
    KXAttributeBool* m_buttonActivated = nullptr;
};

// The linkers (exactly KXModelLinker) that refer to the object, each once, in no particular order.
// With wholeGroup, every linker reachable from the object through linkers and their objects (walked
// with a worklist, so long chains cannot exhaust the stack). Empty for an empty object.
std::vector<std::shared_ptr<KXModelLinker>> collectLinkers(const std::shared_ptr<KXModelObject>& object,
                                                           bool wholeGroup);
