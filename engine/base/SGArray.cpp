/*
 * Wraps one RawObjectArray as a reference-counted object and forwards element access to it. The
 * constructor creates the storage, so data is usable before any init call, and the init methods
 * swap in a fresh block. The static creators hand their new array to autorelease, while
 * copyWithZone returns one the caller must release.
 */
#include "engine/base/SGArray.h"

#include "engine/base/SGDataVisitor.h"

namespace sg {

SGArray::SGArray() : data(RawObjectArray::create(1)) {}

SGArray::~SGArray() {
    RawObjectArray::destroy(&data);
}

SGArray* SGArray::create() {
    SGArray* array = new SGArray();
    array->autorelease();
    return array;
}

SGArray* SGArray::createWithObjects(std::initializer_list<SGObject*> objects) {
    if (objects.size() == 0 || *objects.begin() == nullptr) {
        return nullptr;
    }
    SGArray* array = new SGArray();
    // Stops at the first null, so a, null, b yields an array holding only a.
    for (SGObject* object : objects) {
        if (object == nullptr) {
            break;
        }
        array->addObject(object);
    }
    array->autorelease();
    return array;
}

SGArray* SGArray::createWithCapacity(unsigned int capacity) {
    SGArray* array = new SGArray();
    array->initWithCapacity(capacity);
    array->autorelease();
    return array;
}

SGArray* SGArray::createWithArray(SGArray* other) {
    SGArray* array = static_cast<SGArray*>(other->copy());
    array->autorelease();
    return array;
}

bool SGArray::init() {
    return initWithCapacity(1);
}

bool SGArray::initWithCapacity(unsigned int capacity) {
    RawObjectArray* old = data;
    // The new storage is in place before the old items are released, so a destructor that reaches
    // this array finds it empty and usable. If creation throws, the old storage is still held.
    data = RawObjectArray::create(capacity);
    RawObjectArray::destroy(&old);
    return true;
}

SGObject* SGArray::copyWithZone(SGZone*) {
    SGArray* array = new SGArray();
    array->initWithCapacity(data->count > 0 ? data->count : 1);
    for (unsigned int i = 0; i < data->count; ++i) {
        SGObject* element = data->items[i]->copy();
        if (element != nullptr) {
            array->addObject(element);
            // The copy arrives with one reference and addObject takes another; dropping the first
            // leaves the array as its owner.
            element->release();
        }
    }
    return array;
}

unsigned int SGArray::indexOfObject(const SGObject* object) const {
    return data->indexOfObject(object);
}

bool SGArray::containsObject(const SGObject* object) const {
    return data->containsObject(object);
}

void SGArray::addObject(SGObject* object) {
    data->appendObjectWithResize(object);
}

void SGArray::insertObject(SGObject* object, unsigned int index) {
    data->insertObjectAtIndex(object, index);
}

void SGArray::removeObject(SGObject* object, bool release) {
    data->removeObject(object, release);
}

void SGArray::removeObjectAtIndex(unsigned int index, bool release) {
    data->removeObjectAtIndex(index, release);
}

void SGArray::removeAllObjects() {
    data->removeAllObjects();
}

void SGArray::replaceObjectAtIndex(unsigned int index, SGObject* object) {
    // Inserting first retains the new object before the old one is released, so replacing an
    // object with itself is harmless. Replacing b in a, b, c with x goes through a, x, b, c to a,
    // x, c; a full array doubles for that extra slot.
    data->insertObjectAtIndex(object, index);
    data->removeObjectAtIndex(index + 1, true);
}

void SGArray::acceptVisitor(SGDataVisitor& visitor) {
    visitor.visit(this);
}

} // namespace sg
