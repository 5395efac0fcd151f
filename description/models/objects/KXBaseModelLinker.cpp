/*
 * Keeps the two objects that a linker joins, together with its speed, torque and button setting,
 * and answers questions about the links. From linker to object the path runs through the two
 * object attributes, which setObjects() changes together and canJoin() checks for pairs that
 * cannot be joined. From object to linker, collectLinkers() follows the attributes that refer to
 * an object back to the linkers owning them, and can go on through the whole connected group.
 */
#include "description/models/objects/KXBaseModelLinker.h"

#include <unordered_set>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeObject.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObject.h"
#include "description/store/PlayerLog.h"

namespace {

constexpr float kDefaultTorque = 200.0f;

// The live linker that owns the attribute, or empty.
std::shared_ptr<KXModelLinker> owningLinker(KXBaseAttribute* attribute)
{
    // The owner may be something other than a model, in which case the cast gives null and the
    // reference is ignored.
    auto* model = attribute != nullptr ? dynamic_cast<KXModel*>(attribute->owner()) : nullptr;
    // Compares for the exact type, which is what makes the unchecked static cast below valid.
    if (model == nullptr || model->typeId() != KXModelLinker::staticType()) {
        return std::shared_ptr<KXModelLinker>();
    }
    return std::static_pointer_cast<KXModelLinker>(model->self());
}

// Whether ancestor is among the parents, grandparents and so on of the model (worklist walk).
bool isAncestor(const KXModel& ancestor, const KXModel& model)
{
    // The walk starts at the parents, so a model does not count as its own ancestor. For C inside
    // B inside A, asking whether A is above C visits B, then finds A.
    std::vector<KXModel::Pointer> pending = model.parents();
    std::unordered_set<const KXModel*> seen;
    while (!pending.empty()) {
        const KXModel::Pointer current = pending.back();
        pending.pop_back();
        // A model can have several parents, so the same ancestor may be reached by more than one
        // path; expanding it once saves work and ends the walk even if the parent links form a
        // loop.
        if (!current || !seen.insert(current.get()).second) {
            continue;
        }
        if (current.get() == &ancestor) {
            return true;
        }
        const std::vector<KXModel::Pointer> parents = current->parents();
        pending.insert(pending.end(), parents.begin(), parents.end());
    }
    return false;
}

void moveReference(KXAttributeObject* attribute, const std::shared_ptr<KXModelObject>& object)
{
    if (attribute != nullptr) {
        // Set silently, because setObjects() sends one notification of its own after both ends are
        // in place.
        attribute->setValue(object, true);
    }
}

} // namespace

const KXAttributeTable<KXBaseModelLinker>& KXBaseModelLinker::attributeTable()
{
    using L = KXBaseModelLinker;
    static const KXAttributeTable<L> table = {
        kxAttribute(&L::m_objectA, "Object A"),
        kxAttribute(&L::m_objectB, "Object B"),
        kxAttribute(&L::m_speed, "Speed"),
        kxAttribute(&L::m_torque, "Torque").value(kDefaultTorque),
        kxAttribute(&L::m_buttonActivated, "Button Activated"),
    };
    return table;
}

KXBaseModelLinker::KXBaseModelLinker(const std::string& name)
    : KXModel(name)
{
    attributeTable().create(*this);
}

KXBaseModelLinker::KXBaseModelLinker(const KXBaseModelLinker& source)
    : KXModel(source)
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelObject> KXBaseModelLinker::objectA() const
{
    return kxModelOf(m_objectA);
}

std::shared_ptr<KXModelObject> KXBaseModelLinker::objectB() const
{
    return kxModelOf(m_objectB);
}

float KXBaseModelLinker::speed() const
{
    return kxValueOr(m_speed, 0.0f);
}

float KXBaseModelLinker::torque() const
{
    return kxValueOr(m_torque, kDefaultTorque);
}

bool KXBaseModelLinker::buttonActivated() const
{
    return m_buttonActivated != nullptr && m_buttonActivated->value();
}

void KXBaseModelLinker::setObjects(const std::shared_ptr<KXModelObject>& objectA,
                                   const std::shared_ptr<KXModelObject>& objectB, bool silent)
{
    // Both ends change before listeners are told, so a listener does not see the new A paired with
    // the old B. The silent flag holds back only the notification below.
    moveReference(m_objectA, objectA);
    moveReference(m_objectB, objectB);
    if (!silent) {
        notifyListeners();
    }
}

bool KXBaseModelLinker::canJoin() const
{
    const std::shared_ptr<KXModelObject> a = objectA();
    const std::shared_ptr<KXModelObject> b = objectB();
    // An unset end is an ordinary state of a linker, so it is refused without a log line, unlike
    // the two cases below.
    if (!a || !b) {
        return false;
    }
    // Needs its own test: the ancestor check starts at the parents and would let an object joined
    // to itself pass.
    if (a == b) {
        playerLog("KXBaseModelLinker - linker %u joins object %u to itself: skipped", id(), a->id());
        return false;
    }
    // Checked both ways, since either end may be the outer one. Two objects under the same parent
    // pass, as neither is above the other.
    if (isAncestor(*a, *b) || isAncestor(*b, *a)) {
        playerLog("KXBaseModelLinker - linker %u joins object %u to its descendant %u: skipped", id(),
                  isAncestor(*a, *b) ? a->id() : b->id(), isAncestor(*a, *b) ? b->id() : a->id());
        return false;
    }
    return true;
}

// Walks from the object to its linkers and, for the whole group, on to their other ends. With
// linker 1 joining A and B and linker 2 joining B and C, starting at A gives only linker 1, or
// both with wholeGroup. Linkers that canJoin() refuses are listed too, and an empty object gives
// an empty result.
std::vector<std::shared_ptr<KXModelLinker>> collectLinkers(const std::shared_ptr<KXModelObject>& object,
                                                           bool wholeGroup)
{
    std::vector<std::shared_ptr<KXModelLinker>> result;
    // Two sets are needed: this one lists a linker once although both its ends lead to it, and
    // visited keeps a ring of linked objects from being walked forever.
    std::unordered_set<const KXModel*> found;
    std::unordered_set<const KXModel*> visited;
    std::vector<std::shared_ptr<KXModelObject>> pending;
    if (object) {
        pending.push_back(object);
    }
    while (!pending.empty()) {
        const std::shared_ptr<KXModelObject> current = pending.back();
        pending.pop_back();
        if (!current || !visited.insert(current.get()).second) {
            continue;
        }
        const std::vector<KXBaseAttribute*> references = current->references();
        for (KXBaseAttribute* reference : references) {
            const std::shared_ptr<KXModelLinker> linker = owningLinker(reference);
            // Other attributes may refer to the object as well; they give no linker and are passed
            // over.
            if (!linker || !found.insert(linker.get()).second) {
                continue;
            }
            result.push_back(linker);
            // An unset end is pushed as an empty pointer and dropped when it is popped, as is the
            // object the walk just came from.
            if (wholeGroup) {
                // B is pushed first so that A's group is walked first.
                pending.push_back(linker->objectB());
                pending.push_back(linker->objectA());
            }
        }
        if (!wholeGroup) {
            break;
        }
    }
    return result;
}
