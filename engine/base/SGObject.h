#pragma once

#include "engine/base/SGCopying.h"

namespace sg {

class SGDataVisitor;
class SGZone;
class SGPoolManager;

// Intrusive reference-counted root of every engine object. Created with a count of 1;
// release() at count 1 destroys the object. Main thread only: no atomics, no locks.
class SGObject : public SGCopying {
public:
    SGObject();
    // A copy is a new object: new id, reference count 1, not in any pool.
    SGObject(const SGObject& other);
    // Assignment never touches identity or counts.
    SGObject& operator=(const SGObject& other);

    // Returns null: plain objects cannot be copied.
    SGObject* copyWithZone(SGZone* zone) override;
    // Takes the object out of the current pool when it still sits there.
    ~SGObject() override;

    // Identity comparison; overridden by value classes.
    virtual bool isEqual(const SGObject* other) const;
    // Hands the object to the visitor's operation for its class.
    virtual void acceptVisitor(SGDataVisitor& visitor);
    // Per-frame update with the elapsed time in seconds; empty here.
    virtual void update(float dt);

    void retain();
    // Destroys the object when the count was 1. Over-release asserts in debug builds.
    void release();
    // Defers one release to the drain of the current pool (one is pushed when none exists).
    SGObject* autorelease();
    // copyWithZone(null); the caller owns the result.
    SGObject* copy();

    unsigned int getId() const { return id; }
    int getScriptId() const { return scriptId; }
    unsigned int getReferenceCount() const { return referenceCount; }
    unsigned int getAutoreleaseCount() const { return autoreleaseCount; }
    bool isSingleReference() const { return referenceCount == 1; }

protected:
    unsigned int id;
    int scriptId;
    unsigned int referenceCount;
    // How many times the object currently sits in an autorelease pool.
    unsigned int autoreleaseCount;

    friend class SGPoolManager;
    friend class SGAutoreleasePool;
};

} // namespace sg
