/*
 * Looks animations up by name in one dictionary that the cache creates and owns. The shared
 * instance is made on demand without a lock, and a purge gives up its reference, so a caller must
 * retain what it wants to keep beyond that.
 */
#include "engine/sprites/SGAnimationCache.h"

#include <string>

#include "engine/sprites/SGAnimation.h"
#include "engine/base/SGDictionary.h"

namespace sg {

namespace {

SGAnimationCache* s_sharedAnimationCache = nullptr;

} // namespace

SGAnimationCache::SGAnimationCache() : m_animations(new SGDictionary()) {}

SGAnimationCache::~SGAnimationCache() {
    m_animations->release();
}

SGAnimationCache* SGAnimationCache::sharedAnimationCache() {
    if (s_sharedAnimationCache == nullptr) {
        s_sharedAnimationCache = new SGAnimationCache();
    }
    return s_sharedAnimationCache;
}

void SGAnimationCache::purgeSharedAnimationCache() {
    if (s_sharedAnimationCache != nullptr) {
        s_sharedAnimationCache->release();
        s_sharedAnimationCache = nullptr;
    }
}

SGAnimation* SGAnimationCache::animationByName(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    // An object of another type under the name gives null, too.
    return dynamic_cast<SGAnimation*>(m_animations->objectForKey(std::string(name)));
}

} // namespace sg
