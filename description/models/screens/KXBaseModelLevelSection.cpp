#include "description/models/screens/KXBaseModelLevelSection.h"

#include <unordered_map>

#include "description/attributes/KXAttributeObject.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectGroup.h"

namespace {

// The linker's "Object A" or "Object B" reference, or null.
KXAttributeObject* linkerEnd(const KXModel& linker, const char* name)
{
    KXBaseAttribute* attribute = linker.attribute(name);
    return attribute != nullptr && attribute->typeId() == KXAttributeObject::staticType()
               ? static_cast<KXAttributeObject*>(attribute)
               : nullptr;
}

} // namespace

KXBaseModelLevelSection::KXBaseModelLevelSection(const std::string& name)
    : KXModel(name)
{
}

KXBaseModelLevelSection::KXBaseModelLevelSection(const KXBaseModelLevelSection& source)
    : KXModel(source)
{
}

void KXBaseModelLevelSection::childAdded(const Pointer& child)
{
    KXModel::childAdded(child);
    m_objects.childAdded(child);
}

void KXBaseModelLevelSection::childRemoved(const Pointer& child)
{
    KXModel::childRemoved(child);
    m_objects.childRemoved(child);
}

void KXBaseModelLevelSection::allChildrenRemoved()
{
    KXModel::allChildrenRemoved();
    m_objects.clear();
}

void KXBaseModelLevelSection::copyObjectsWithLinkers(const KXBaseModelLevelSection& source, bool deep,
                                                     bool registerCopies, bool skipCharacters)
{
    removeAllChildren(true);
    const List children = source.children();
    if (!deep) {
        for (const Pointer& child : children) {
            insertChild(child, -1, true);
        }
        return;
    }
    std::unordered_map<const KXModel*, Pointer> copies;
    for (const Pointer& child : children) {
        if (child->isKindOf(KXModelLinker::staticType())) {
            continue;
        }
        if (skipCharacters && child->isKindOf(KXModelObjectAssetCharacter::staticType())) {
            continue;
        }
        Pointer copy = child->clone(true, registerCopies);
        insertChild(copy, -1, true);
        copies.emplace(child.get(), copy);
    }
    for (const Pointer& child : children) {
        if (!child->isKindOf(KXModelObjectGroup::staticType())) {
            continue;
        }
        auto group = copies.find(child.get());
        if (group == copies.end()) {
            continue;
        }
        for (const Pointer& member : child->children()) {
            auto copy = copies.find(member.get());
            group->second->insertChild(copy != copies.end() ? copy->second : member, -1, true);
        }
    }
    // A linker is copied only when both of its objects were, and then joins the two copies.
    for (const Pointer& child : children) {
        if (!child->isKindOf(KXModelLinker::staticType())) {
            continue;
        }
        const KXAttributeObject* endA = linkerEnd(*child, "Object A");
        const KXAttributeObject* endB = linkerEnd(*child, "Object B");
        if (endA == nullptr || endB == nullptr || !endA->value() || !endB->value()) {
            continue;
        }
        auto copyA = copies.find(endA->value().get());
        auto copyB = copies.find(endB->value().get());
        if (copyA == copies.end() || copyB == copies.end()) {
            continue;
        }
        Pointer linker = child->clone(true, registerCopies);
        KXAttributeObject* linkedA = linkerEnd(*linker, "Object A");
        KXAttributeObject* linkedB = linkerEnd(*linker, "Object B");
        if (linkedA != nullptr && linkedB != nullptr) {
            linkedA->setValue(std::static_pointer_cast<KXModelObject>(copyA->second), true);
            linkedB->setValue(std::static_pointer_cast<KXModelObject>(copyB->second), true);
        }
        insertChild(linker, -1, true);
    }
}
