#pragma once

namespace sg {

class SGArray;
class SGAutoreleasePool;
class SGObject;

// Process-wide stack of autorelease pools; not reference counted. Main thread only.
class SGPoolManager {
public:
    // Creates the manager on first use (empty stack, no current pool).
    static SGPoolManager* sharedPoolManager();
    // Drains every pool, deletes the manager and forgets it; does nothing when none exists.
    static void purgePoolManager();

    // Creates a new pool, makes it current and puts it on top of the stack.
    void push();
    // Drains the current pool; with two or more pools the top one is destroyed and the one below becomes current.
    void pop();
    // Pushes a pool when none is current, then hands the object to the current pool.
    void addObject(SGObject* object);
    // Takes the object out of the current pool without releasing it; no current pool: nothing.
    void removeObject(SGObject* object);
    // Drains every pool, bottom first; keeps the pools and the current pool.
    void finalize();

    // Non-owning; null before the first push.
    SGAutoreleasePool* getCurrentPool() const { return currentPool; }
    // Pools on the stack, bottom first (owned by the manager).
    SGArray* getPoolStack() const { return poolStack; }

private:
    SGPoolManager();
    ~SGPoolManager();
    SGPoolManager(const SGPoolManager&) = delete;
    SGPoolManager& operator=(const SGPoolManager&) = delete;

    SGArray* poolStack;
    SGAutoreleasePool* currentPool;
};

} // namespace sg
