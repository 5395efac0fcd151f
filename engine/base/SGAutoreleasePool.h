#pragma once

#include "engine/base/SGObject.h"

namespace sg {

class SGArray;

// One pool of deferred releases; an object autoreleased n times is held n times.
class SGAutoreleasePool : public SGObject {
public:
    SGAutoreleasePool();
    // Deletes the array, releasing whatever it still holds.
    ~SGAutoreleasePool() override;

    // Appends (retains) the object, raises its autorelease count and releases the caller's reference.
    void addObject(SGObject* object);
    // Removes the object as many times as its autorelease count, without releasing it.
    void removeObject(SGObject* object);
    // Lowers each held object's autorelease count once per occurrence, then releases them, last first.
    void clear();

    // Owned by the pool.
    SGArray* getManagedObjects() const { return managedObjects; }

private:
    SGAutoreleasePool(const SGAutoreleasePool&) = delete;
    SGAutoreleasePool& operator=(const SGAutoreleasePool&) = delete;

    SGArray* managedObjects;
};

} // namespace sg
