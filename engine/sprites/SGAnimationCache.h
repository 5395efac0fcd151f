#pragma once

#include "engine/base/SGObject.h"

namespace sg {

class SGAnimation;
class SGDictionary;

// Process-wide store of animations by name. Main thread only.
class SGAnimationCache : public SGObject {
public:
    SGAnimationCache();
    // Releases the animations.
    ~SGAnimationCache() override;

    // The single cache, created empty on first use.
    static SGAnimationCache* sharedAnimationCache();
    // Releases the single cache; the next sharedAnimationCache() makes a new one.
    static void purgeSharedAnimationCache();

    // The animation stored under the name, or null (also for a null name).
    SGAnimation* animationByName(const char* name) const;

private:
    SGAnimationCache(const SGAnimationCache&) = delete;
    SGAnimationCache& operator=(const SGAnimationCache&) = delete;

    SGDictionary* m_animations;
};

} // namespace sg
