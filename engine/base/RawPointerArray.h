#pragma once

namespace sg {

// Growable array of plain pointers (nothing retained); always keeps one free slot.
struct RawPointerArray {
    unsigned int count;
    unsigned int capacity;
    void** items;

    // New record; a capacity of 0 becomes 1.
    static RawPointerArray* create(unsigned int capacity);
    // Frees the storage and the record and nulls the pointer; a null record does nothing.
    static void destroy(RawPointerArray** array);

    void removeAllValues();
    bool containsValue(const void* value) const;
    // Stores at count, then doubles the capacity when count has reached it.
    void appendValueWithResize(void* value);
    // Removes the first occurrence; later values move down. Absent: nothing.
    void removeValue(const void* value);
};

} // namespace sg
