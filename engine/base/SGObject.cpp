/*
 * Implements identity, manual reference counting and deferred release for engine objects.
 * Construction gives one reference, release() deletes at zero, and autorelease() leaves a later
 * release to the pool manager.
 */
#include "engine/base/SGObject.h"

#include <cassert>

#include "engine/base/SGDataVisitor.h"
#include "engine/base/SGPoolManager.h"

namespace sg {

namespace {
// Process-wide id counter; the first object gets id 1.
unsigned int g_objectCount = 0;
} // namespace

SGObject* SGCopying::copyWithZone(SGZone*) {
    return nullptr;
}

SGObject::SGObject() : id(++g_objectCount), scriptId(0), referenceCount(1), autoreleaseCount(0) {}

// Id and counts are not taken from the source, whose references and pool entries concern the
// source alone.
SGObject::SGObject(const SGObject& other)
    : SGCopying(other), id(++g_objectCount), scriptId(0), referenceCount(1), autoreleaseCount(0) {}

SGObject& SGObject::operator=(const SGObject&) {
    return *this;
}

SGObject* SGObject::copyWithZone(SGZone*) {
    return nullptr;
}

SGObject::~SGObject() {
    // A pool entry left behind would lead to a release of a destroyed object. The check also
    // avoids creating a pool manager for an object that is in no pool.
    if (autoreleaseCount != 0) {
        SGPoolManager::sharedPoolManager()->removeObject(this);
    }
}

bool SGObject::isEqual(const SGObject* other) const {
    return this == other;
}

void SGObject::acceptVisitor(SGDataVisitor& visitor) {
    visitor.visitObject(this);
}

void SGObject::update(float) {}

void SGObject::retain() {
    ++referenceCount;
}

void SGObject::release() {
    assert(referenceCount > 0 && "release of an object whose reference count is already 0");
    --referenceCount;
    if (referenceCount == 0) {
        // No member may be touched after this.
        delete this;
    }
}

SGObject* SGObject::autorelease() {
    SGPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

SGObject* SGObject::copy() {
    return copyWithZone(nullptr);
}

} // namespace sg
