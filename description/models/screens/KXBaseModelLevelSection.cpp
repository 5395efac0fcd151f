/*
 * Decides when a level section may be drawn and rebuilds one section's children from another's.
 * Attribute values are read through getters that fall back when a member is null, and the
 * eligibility test combines them with the cooldown counter, a plain value rather than an
 * attribute. The object list follows the child list through the three child hooks. Deep copying
 * runs in three passes that share one map from original to copy: plain children, then group
 * members, then linkers, since the later passes look up what the first one recorded.
 */
#include "description/models/screens/KXBaseModelLevelSection.h"

#include <unordered_map>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeObject.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectGroup.h"

namespace {

using Section = KXBaseModelLevelSection;

// The linker's "Object A" or "Object B" reference, or null.
KXAttributeObject* linkerEnd(const KXModel& linker, const char* name)
{
    // The type is checked before the static cast, so an attribute of that name but another type
    // gives null, as a missing one does.
    KXBaseAttribute* attribute = linker.attribute(name);
    return attribute != nullptr && attribute->typeId() == KXAttributeObject::staticType()
               ? static_cast<KXAttributeObject*>(attribute)
               : nullptr;
}

// Stores a bool through the attribute's clamping setter, notifying a change.
void setFlag(KXAttributeBool* attribute, bool value)
{
    if (attribute != nullptr) {
        attribute->setValue(value, false);
    }
}

} // namespace

const KXAttributeTable<KXBaseModelLevelSection>& KXBaseModelLevelSection::attributeTable()
{
    // End Distance is adjusted to -1, which isEligible reads as no upper limit, so a new section's
    // window is open upwards.
    static const KXAttributeTable<KXBaseModelLevelSection> table = {
        kxAttribute(&Section::m_initSection, "Init Section"),
        kxAttribute(&Section::m_muted, "Muted"),
        kxAttribute(&Section::m_solo, "Solo"),
        kxAttribute(&Section::m_startDistance, "Start Distance"),
        kxAttribute(&Section::m_endDistance, "End Distance"),
        kxAttribute(&Section::m_width, "Width"),
        kxAttribute(&Section::m_playCooldown, "Play Cooldown"),
        kxAdjust(&Section::m_endDistance).value(-1.0f),
    };
    return table;
}

KXBaseModelLevelSection::KXBaseModelLevelSection(const std::string& name)
    : KXModel(name)
{
    attributeTable().create(*this);
}

KXBaseModelLevelSection::KXBaseModelLevelSection(const KXBaseModelLevelSection& source)
    : KXModel(source)
    , m_cooldownCounter(source.m_cooldownCounter)
    , m_placementOffset(source.m_placementOffset)
{
    attributeTable().rebind(*this);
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

bool KXBaseModelLevelSection::initSection() const
{
    return kxValueOr(m_initSection, false);
}

bool KXBaseModelLevelSection::muted() const
{
    return kxValueOr(m_muted, false);
}

bool KXBaseModelLevelSection::solo() const
{
    return kxValueOr(m_solo, false);
}

float KXBaseModelLevelSection::startDistance() const
{
    return kxValueOr(m_startDistance, 0.0f);
}

float KXBaseModelLevelSection::endDistance() const
{
    return kxValueOr(m_endDistance, 0.0f);
}

float KXBaseModelLevelSection::width() const
{
    return kxValueOr(m_width, 0.0f);
}

int KXBaseModelLevelSection::playCooldown() const
{
    // A stored 2.9 gives 2 and 0.9 gives 0.
    return kxSaturatingCast<int>(kxValueOr(m_playCooldown, 0.0f));
}

void KXBaseModelLevelSection::setMuted(bool muted)
{
    setFlag(m_muted, muted);
}

void KXBaseModelLevelSection::setSolo(bool solo)
{
    setFlag(m_solo, solo);
}

bool KXBaseModelLevelSection::isEligible(float distance) const
{
    // These three conditions come first because they override solo: a muted solo section is still
    // not eligible.
    if (initSection() || muted() || m_cooldownCounter >= 1) {
        return false;
    }
    if (solo()) {
        return true;
    }
    const float start = startDistance();
    const float end = endDistance();
    // With start 100 and end 200, distance 100 passes and 200 does not; with end -1, 250 passes
    // too.
    return start <= distance && (distance < end || end < 0.0f);
}

std::shared_ptr<KXModelObject> KXBaseModelLevelSection::objectAt(std::size_t index) const
{
    const std::vector<std::shared_ptr<KXModelObject>>& list = m_objects.items();
    return index < list.size() ? list[index] : std::shared_ptr<KXModelObject>();
}

void KXBaseModelLevelSection::copyObjectsWithLinkers(const KXBaseModelLevelSection& source, bool deep,
                                                     bool registerCopies, bool skipCharacters)
{
    // The source must be another section: its children are read after this removal, so passing
    // this section itself would leave nothing to copy.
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
        // Linkers wait for the last pass because the objects they join may come later in the list.
        // A child listed twice is cloned once.
        if (child->typeId() == KXModelLinker::staticType() || copies.count(child.get()) != 0) {
            continue;
        }
        // A skipped character gets no entry in the map, so the last pass drops the linkers
        // attached to it.
        if (skipCharacters && child->isKindOf(KXModelObjectAssetCharacter::staticType())) {
            continue;
        }
        Pointer copy = child->clone(true, registerCopies);
        insertChild(copy, -1, true);
        copies.emplace(child.get(), copy);
    }
    // Groups are filled only after the first pass has ended, as a group can precede its members in
    // the list.
    for (const Pointer& child : children) {
        if (child->typeId() != KXModelObjectGroup::staticType()) {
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
        if (child->typeId() != KXModelLinker::staticType()) {
            continue;
        }
        const KXAttributeObject* endA = linkerEnd(*child, "Object A");
        const KXAttributeObject* endB = linkerEnd(*child, "Object B");
        if (endA == nullptr || endB == nullptr || !endA->value() || !endB->value()) {
            continue;
        }
        auto copyA = copies.find(endA->value().get());
        auto copyB = copies.find(endB->value().get());
        // Children A, B and C with linkers A-B and B-C, where C was skipped, give copies of A and
        // B and one linker joining those two copies.
        if (copyA == copies.end() || copyB == copies.end()) {
            continue;
        }
        Pointer linker = child->clone(true, registerCopies);
        KXAttributeObject* linkedA = linkerEnd(*linker, "Object A");
        KXAttributeObject* linkedB = linkerEnd(*linker, "Object B");
        if (linkedA != nullptr && linkedB != nullptr) {
            // The matched keys came from object references, so their clones are objects as well
            // and the static cast holds. Both ends are set before the linker joins the section.
            linkedA->setValue(std::static_pointer_cast<KXModelObject>(copyA->second), true);
            linkedB->setValue(std::static_pointer_cast<KXModelObject>(copyB->second), true);
        }
        insertChild(linker, -1, true);
    }
}
