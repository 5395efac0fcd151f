#pragma once

#include <set>
#include <string>

#include "engine/base/SGObject.h"

namespace sg {

class SGDictionary;
class SGSpriteFrame;
class SGTexture2D;

// The process-wide store of sprite frames by name, read from sprite-sheet property lists of formats
// 0 to 3, with alias names (format 3). The first sheet that defines a name wins; frames are never
// removed while the cache lives. A property-list path is read at most once. Failures are silent.
// Main thread only.
class SGSpriteFrameCache : public SGObject {
public:
    SGSpriteFrameCache();
    // Releases the frames and the aliases.
    ~SGSpriteFrameCache() override;

    // The single cache, created empty on first use.
    static SGSpriteFrameCache* sharedSpriteFrameCache();
    // Releases the single cache; the next sharedSpriteFrameCache() makes a new one.
    static void purgeSharedSpriteFrameCache();

    // Reads the property list and its texture ("metadata" "textureFileName" beside the list, else the
    // list's path with ".png" in place of its extension) and adds the frames. Nothing is recorded when
    // the list or the texture cannot be read, so a later call tries again.
    void addSpriteFramesWithFile(const char* plist);
    // Adds the frames of a sheet dictionary with the texture. Entries that are not dictionaries, frames
    // with values that are not finite or with a negative size, and unknown formats are skipped.
    void addSpriteFramesWithDictionary(SGDictionary* dictionary, SGTexture2D* texture);
    // The frame of the name, else the frame named by the alias of that name, else null.
    SGSpriteFrame* spriteFrameByName(const char* name) const;

private:
    SGSpriteFrameCache(const SGSpriteFrameCache&) = delete;
    SGSpriteFrameCache& operator=(const SGSpriteFrameCache&) = delete;

    // Frame name -> SGSpriteFrame.
    SGDictionary* m_spriteFrames;
    // Alias -> SGString holding a frame name.
    SGDictionary* m_spriteFramesAliases;
    // Property-list paths as passed.
    std::set<std::string> m_loadedFileNames;
};

} // namespace sg
