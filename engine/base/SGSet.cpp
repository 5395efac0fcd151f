/*
 * Holds objects in a set ordered by pointer, with one reference per member. Adding and removing
 * change the reference count only when the membership changes, so repeated calls stay balanced.
 */
#include "engine/base/SGSet.h"

#include "engine/base/SGDataVisitor.h"

namespace sg {

SGSet::SGSet() = default;

SGSet::SGSet(const SGSet& other) : SGObject(other), members(other.members) {
    for (SGObject* member : members) {
        member->retain();
    }
}

SGSet::~SGSet() {
    std::set<SGObject*> held;
    // Emptied before the releases, so code run by a member's destructor does not find
    // half-released entries here.
    held.swap(members);
    for (SGObject* member : held) {
        if (member == nullptr) {
            break;
        }
        member->release();
    }
}

SGSet* SGSet::copy() const {
    return new SGSet(*this);
}

SGObject* SGSet::copyWithZone(SGZone*) {
    return new SGSet(*this);
}

void SGSet::addObject(SGObject* object) {
    if (members.insert(object).second) {
        object->retain();
    }
}

void SGSet::removeObject(SGObject* object) {
    if (members.erase(object) != 0) {
        object->release();
    }
}

void SGSet::acceptVisitor(SGDataVisitor& visitor) {
    visitor.visit(this);
}

} // namespace sg
