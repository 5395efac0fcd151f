#pragma once

#include <initializer_list>

#include "engine/base/RawObjectArray.h"
#include "engine/base/SGObject.h"

namespace sg {

// Ordered array of retained objects over a RawObjectArray. Indexes are not range-checked.
class SGArray : public SGObject {
public:
    static constexpr unsigned int kNotFound = RawObjectArray::kNotFound;

    // Capacity 1.
    SGArray();
    // Releases every item.
    ~SGArray() override;

    // New empty array, autoreleased.
    static SGArray* create();
    // Objects in order from a list ended by null; null when the first object is null. Autoreleased.
    template <typename... Objects>
    static SGArray* create(SGObject* object, Objects... more) {
        return createWithObjects({object, static_cast<SGObject*>(more)...});
    }
    static SGArray* createWithCapacity(unsigned int capacity);
    // A copy of the other array (each element copied), autoreleased.
    static SGArray* createWithArray(SGArray* other);

    // Replace the storage with an empty one (releasing the items); return true.
    bool init();
    bool initWithCapacity(unsigned int capacity);

    // New array (not autoreleased) holding a copy of each element; elements that cannot be copied are left out.
    SGObject* copyWithZone(SGZone* zone) override;

    unsigned int count() const { return data->count; }
    unsigned int capacity() const { return data->capacity; }
    SGObject* objectAtIndex(unsigned int index) const { return data->items[index]; }
    unsigned int indexOfObject(const SGObject* object) const;
    bool containsObject(const SGObject* object) const;

    void addObject(SGObject* object);
    void insertObject(SGObject* object, unsigned int index);
    void removeObject(SGObject* object, bool release = true);
    void removeObjectAtIndex(unsigned int index, bool release = true);
    void removeAllObjects();
    // The old object is always released.
    void replaceObjectAtIndex(unsigned int index, SGObject* object);

    void acceptVisitor(SGDataVisitor& visitor) override;

    // Owned storage.
    RawObjectArray* data;

private:
    // The objects up to the first null; null when the first one is null.
    static SGArray* createWithObjects(std::initializer_list<SGObject*> objects);

    SGArray(const SGArray&) = delete;
    SGArray& operator=(const SGArray&) = delete;
};

} // namespace sg
