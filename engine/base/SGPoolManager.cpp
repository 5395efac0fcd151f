/*
 * Manages a stack of autorelease pools behind one shared instance. Objects go to the current pool,
 * which push() sets to the new top and pop() moves back down. The first pool is made on demand,
 * and pop() drains the last one but keeps it.
 */
#include "engine/base/SGPoolManager.h"

#include "engine/base/SGArray.h"
#include "engine/base/SGAutoreleasePool.h"

namespace sg {

namespace {
SGPoolManager* g_sharedPoolManager = nullptr;
} // namespace

SGPoolManager* SGPoolManager::sharedPoolManager() {
    if (g_sharedPoolManager == nullptr) {
        g_sharedPoolManager = new SGPoolManager();
    }
    return g_sharedPoolManager;
}

void SGPoolManager::purgePoolManager() {
    if (g_sharedPoolManager != nullptr) {
        SGPoolManager* manager = g_sharedPoolManager;
        // Drained while the shared pointer is still set, so destructors that reach for the manager
        // find this one and do not create another.
        manager->finalize();
        manager->currentPool = nullptr;
        if (manager->poolStack->count() > 0) {
            manager->poolStack->removeObjectAtIndex(0, true);
        }
        delete manager;
        g_sharedPoolManager = nullptr;
    }
}

SGPoolManager::SGPoolManager() : poolStack(new SGArray()), currentPool(nullptr) {}

SGPoolManager::~SGPoolManager() {
    SGArray* stack = poolStack;
    poolStack = nullptr;
    stack->release();
}

void SGPoolManager::push() {
    SGAutoreleasePool* pool = new SGAutoreleasePool();
    currentPool = pool;
    poolStack->addObject(pool);
    // The stack's reference keeps the pool alive from here; currentPool does not own it.
    pool->release();
}

void SGPoolManager::pop() {
    if (currentPool == nullptr) {
        return;
    }
    unsigned int count = poolStack->count();
    currentPool->clear();
    // With 3 pools, index 2 is removed and index 1 becomes current; a single pool stays current
    // after its drain.
    if (count >= 2) {
        poolStack->removeObjectAtIndex(count - 1, true);
        currentPool = static_cast<SGAutoreleasePool*>(poolStack->objectAtIndex(count - 2));
    }
}

void SGPoolManager::addObject(SGObject* object) {
    if (currentPool == nullptr) {
        push();
    }
    currentPool->addObject(object);
}

void SGPoolManager::removeObject(SGObject* object) {
    if (currentPool != nullptr) {
        currentPool->removeObject(object);
    }
}

void SGPoolManager::finalize() {
    // The count is read again on each pass, so a pool pushed during the drain is drained too.
    for (unsigned int i = 0; i < poolStack->count(); ++i) {
        static_cast<SGAutoreleasePool*>(poolStack->objectAtIndex(i))->clear();
    }
}

} // namespace sg
