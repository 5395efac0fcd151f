#pragma once

#include <set>

#include "engine/base/SGObject.h"

namespace sg {

// Set of retained objects, iterated in ascending pointer order. Each member is retained once.
class SGSet : public SGObject {
public:
    using iterator = std::set<SGObject*>::iterator;
    using const_iterator = std::set<SGObject*>::const_iterator;

    SGSet();
    // The same members, each retained once more.
    SGSet(const SGSet& other);
    // Releases every member.
    ~SGSet() override;

    // New set (not autoreleased) with the same members.
    SGSet* copy() const;
    SGObject* copyWithZone(SGZone* zone) override;

    unsigned int count() const { return static_cast<unsigned int>(members.size()); }
    bool containsObject(SGObject* object) const { return members.count(object) != 0; }
    // Retains the object when it was not a member yet.
    void addObject(SGObject* object);
    // Releases the object only when it was a member.
    void removeObject(SGObject* object);

    iterator begin() { return members.begin(); }
    iterator end() { return members.end(); }
    const_iterator begin() const { return members.begin(); }
    const_iterator end() const { return members.end(); }

    void acceptVisitor(SGDataVisitor& visitor) override;

private:
    SGSet& operator=(const SGSet&) = delete;

    std::set<SGObject*> members;
};

} // namespace sg
