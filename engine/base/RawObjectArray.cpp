/*
 * Stores retained object pointers in one heap block, with the used slots first and count marking
 * their end. Growth goes through ensureExtraCapacity, doubleCapacity and reallocItems, and
 * appendObject relies on that having happened already. An added object is retained once per slot.
 * On removal the slot is vacated before the release, because a release can run a destructor that
 * comes back to this array.
 */
#include "engine/base/RawObjectArray.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/base/SGObject.h"

namespace sg {

namespace {

// When realloc fails the old block stays valid, and the throw leaves the caller's items and
// capacity as they were.
SGObject** reallocItems(SGObject** items, unsigned int capacity) {
    void* grown = std::realloc(items, sizeof(SGObject*) * capacity);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<SGObject**>(grown);
}

} // namespace

RawObjectArray* RawObjectArray::create(unsigned int capacity) {
    // Doubling 0 gives 0, so a zero capacity would keep ensureExtraCapacity looping forever.
    if (capacity == 0) {
        capacity = 1;
    }
    RawObjectArray* array = new RawObjectArray();
    array->count = 0;
    array->capacity = capacity;
    array->items = static_cast<SGObject**>(std::calloc(capacity, sizeof(SGObject*)));
    if (array->items == nullptr) {
        delete array;
        throw std::bad_alloc();
    }
    return array;
}

void RawObjectArray::destroy(RawObjectArray** array) {
    if (array == nullptr || *array == nullptr) {
        return;
    }
    (*array)->removeAllObjects();
    std::free((*array)->items);
    delete *array;
    *array = nullptr;
}

void RawObjectArray::doubleCapacity() {
    unsigned int newCapacity = capacity * 2;
    items = reallocItems(items, newCapacity);
    capacity = newCapacity;
}

void RawObjectArray::ensureExtraCapacity(unsigned int extra) {
    // With count 3, capacity 4 and extra 6, nine slots are needed, so the capacity goes 4, 8, 16.
    while (capacity < count + extra) {
        doubleCapacity();
    }
}

unsigned int RawObjectArray::indexOfObject(const SGObject* object) const {
    // Compares addresses, so an equal but distinct object is not found.
    for (unsigned int i = 0; i < count; ++i) {
        if (items[i] == object) {
            return i;
        }
    }
    return kNotFound;
}

bool RawObjectArray::containsObject(const SGObject* object) const {
    return indexOfObject(object) != kNotFound;
}

void RawObjectArray::appendObject(SGObject* object) {
    assert(object != nullptr && count < capacity);
    object->retain();
    items[count] = object;
    ++count;
}

void RawObjectArray::appendObjectWithResize(SGObject* object) {
    ensureExtraCapacity(1);
    appendObject(object);
}

void RawObjectArray::insertObjectAtIndex(SGObject* object, unsigned int index) {
    assert(object != nullptr && index <= count);
    ensureExtraCapacity(1);
    // An index equal to count moves nothing and works as an append.
    unsigned int moved = count - index;
    if (moved > 0) {
        std::memmove(&items[index + 1], &items[index], sizeof(SGObject*) * moved);
    }
    object->retain();
    items[index] = object;
    ++count;
}

void RawObjectArray::removeObjectAtIndex(unsigned int index, bool release) {
    assert(index < count);
    SGObject* object = items[index];
    // Lowering count first makes count - index the number of later items: removing index 1 of 5
    // leaves count 4 and moves 3.
    --count;
    unsigned int moved = count - index;
    if (moved > 0) {
        std::memmove(&items[index], &items[index + 1], sizeof(SGObject*) * moved);
    }
    items[count] = nullptr;
    // Without release, the array's reference passes to the caller.
    if (release) {
        object->release();
    }
}

void RawObjectArray::removeObject(SGObject* object, bool release) {
    unsigned int index = indexOfObject(object);
    if (index != kNotFound) {
        removeObjectAtIndex(index, release);
    }
}

void RawObjectArray::removeAllObjects() {
    // The count drops before each release, so a destructor that touches this array sees it consistent.
    while (count > 0) {
        --count;
        SGObject* object = items[count];
        items[count] = nullptr;
        object->release();
    }
}

} // namespace sg
