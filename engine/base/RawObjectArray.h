#pragma once

namespace sg {

class SGObject;

// Growable array of retained, non-null objects. Capacity starts at 1 and only ever doubles.
// Index arguments are checked only by debug assertions.
struct RawObjectArray {
    static constexpr unsigned int kNotFound = 0xFFFFFFFFu;

    unsigned int count;
    unsigned int capacity;
    SGObject** items;

    // New record; a capacity of 0 becomes 1; items zero-filled.
    static RawObjectArray* create(unsigned int capacity);
    // Releases every item (last first), frees the storage and the record and nulls the pointer.
    // A null record does nothing.
    static void destroy(RawObjectArray** array);

    void doubleCapacity();
    // Doubles the capacity until count + extra items fit.
    void ensureExtraCapacity(unsigned int extra);

    // First index holding the object, or kNotFound.
    unsigned int indexOfObject(const SGObject* object) const;
    bool containsObject(const SGObject* object) const;

    // Retains and stores at count; the caller ensures room first.
    void appendObject(SGObject* object);
    // Grows when needed, then appends.
    void appendObjectWithResize(SGObject* object);
    // Grows when needed, shifts the later items up and stores (retained) at index <= count.
    void insertObjectAtIndex(SGObject* object, unsigned int index);
    // Takes the item out (later items move down), then releases it when asked.
    void removeObjectAtIndex(unsigned int index, bool release);
    // Removes the first occurrence; absent: nothing.
    void removeObject(SGObject* object, bool release);
    // Releases every item, last first; capacity kept.
    void removeAllObjects();
};

} // namespace sg
