/*
 * Delays releases by moving the caller's reference into an array, which gives it up when the pool
 * is cleared or destroyed.
 */
#include "engine/base/SGAutoreleasePool.h"

#include "engine/base/SGArray.h"

namespace sg {

SGAutoreleasePool::SGAutoreleasePool() : managedObjects(new SGArray()) {}

SGAutoreleasePool::~SGAutoreleasePool() {
    managedObjects->release();
}

void SGAutoreleasePool::addObject(SGObject* object) {
    managedObjects->addObject(object);
    // The array already holds a reference, so the release below cannot destroy the object.
    ++object->autoreleaseCount;
    object->release();
}

void SGAutoreleasePool::removeObject(SGObject* object) {
    for (unsigned int i = 0; i < object->autoreleaseCount; ++i) {
        managedObjects->removeObject(object, false);
    }
}

void SGAutoreleasePool::clear() {
    RawObjectArray* data = managedObjects->data;
    if (data->count == 0) {
        return;
    }
    // Lowers the counts before any release, since a release may destroy the object.
    for (unsigned int i = data->count; i > 0; --i) {
        SGObject* object = data->items[i - 1];
        if (object == nullptr) {
            break;
        }
        --object->autoreleaseCount;
    }
    managedObjects->removeAllObjects();
}

} // namespace sg
