/*
 * Keeps unowned pointers in a block that doubles as it fills. Growth comes after the store, so an
 * append relies on the free slot left by create or by the append before it. Removal closes the gap
 * and keeps the order.
 */
#include "engine/base/RawPointerArray.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace sg {

RawPointerArray* RawPointerArray::create(unsigned int capacity) {
    if (capacity == 0) {
        capacity = 1;
    }
    RawPointerArray* array = new RawPointerArray();
    array->count = 0;
    array->capacity = capacity;
    array->items = static_cast<void**>(std::calloc(capacity, sizeof(void*)));
    if (array->items == nullptr) {
        delete array;
        throw std::bad_alloc();
    }
    return array;
}

void RawPointerArray::destroy(RawPointerArray** array) {
    if (array == nullptr || *array == nullptr) {
        return;
    }
    std::free((*array)->items);
    delete *array;
    *array = nullptr;
}

void RawPointerArray::removeAllValues() {
    // Capacity and old slot contents stay; only values below count are ever read.
    count = 0;
}

bool RawPointerArray::containsValue(const void* value) const {
    for (unsigned int i = 0; i < count; ++i) {
        if (items[i] == value) {
            return true;
        }
    }
    return false;
}

void RawPointerArray::appendValueWithResize(void* value) {
    items[count] = value;
    ++count;
    // From capacity 1, the first append fills slot 0, count reaches 1 and the block grows to 2.
    if (count >= capacity) {
        unsigned int newCapacity = capacity * 2;
        void* grown = std::realloc(items, sizeof(void*) * newCapacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        items = static_cast<void**>(grown);
        capacity = newCapacity;
    }
}

void RawPointerArray::removeValue(const void* value) {
    for (unsigned int i = 0; i < count; ++i) {
        if (items[i] == value) {
            // With count already lowered, count - i is the number of values after i: removing
            // index 1 of 4 moves 2.
            --count;
            std::memmove(&items[i], &items[i + 1], sizeof(void*) * (count - i));
            return;
        }
    }
}

} // namespace sg
