/*
 * Turns sprite-sheet dictionaries into frames that can be looked up by name or alias. The file
 * loader finds the sheet's texture, then hands dictionary and texture to the dictionary loader,
 * which reads each entry into a FrameValues, checks it and stores a frame. Both loaders skip what
 * is already known: paths in a set, names in the frame dictionary. Lookups try the frame names
 * before the aliases.
 */
#include "engine/sprites/SGSpriteFrameCache.h"

#include <cmath>
#include <cstdio>

#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/math/SGGeometry.h"
#include "engine/sprites/SGSpriteFrame.h"
#include "engine/base/SGString.h"
#include "engine/textures/SGTextureCache.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

// Holds the reference that came from new; purgeSharedSpriteFrameCache gives it up and resets the
// pointer, so the next request starts with no frames and no remembered paths.
SGSpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Highest format accepted by addSpriteFramesWithDictionary. Raising it needs a new case in
// readFrame too, because the default branch there would read the new format with format 3's keys.
constexpr int kLastFormat = 3;

// The value under the key when it is a dictionary, else null.
SGDictionary* dictionaryForKey(SGDictionary* dictionary, const char* key) {
    // The cast gives null both for a missing key and for a value of another type, so callers need
    // one check.
    return dynamic_cast<SGDictionary*>(dictionary->objectForKey(std::string(key)));
}

// The text under the key; a missing key (or a value that is not text) reads as empty.
const char* textForKey(SGDictionary* dictionary, const char* key) {
    return dictionary->valueForKey(std::string(key))->getCString();
}

float floatForKey(SGDictionary* dictionary, const char* key) {
    return dictionary->valueForKey(std::string(key))->floatValue();
}

bool allFinite(std::initializer_list<float> values) {
    for (float value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

// The values of one frame as a sheet describes it, in pixels.
struct FrameValues {
    SGRect rect;
    bool rotated = false;
    SGPoint offset;
    SGSize untrimmedSize;

    // Rejects values that no texture rectangle can have: not finite, or a negative size.
    bool usable() const {
        return allFinite({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, offset.x, offset.y,
                          untrimmedSize.width, untrimmedSize.height}) &&
               rect.size.width >= 0.0f && rect.size.height >= 0.0f && untrimmedSize.width >= 0.0f &&
               untrimmedSize.height >= 0.0f;
    }
};

// Expects a format already checked to be 0 to 3, as the default branch takes anything that is not
// 0, 1 or 2. The result is unchecked; the caller must ask usable() before building a frame from
// it.
FrameValues readFrame(SGDictionary* frame, int format) {
    FrameValues values;
    switch (format) {
    case 0:
        values.rect = SGRect(floatForKey(frame, "x"), floatForKey(frame, "y"), floatForKey(frame, "width"),
                             floatForKey(frame, "height"));
        values.offset = SGPoint(floatForKey(frame, "offsetX"), floatForKey(frame, "offsetY"));
        // Through float, so that the most negative integer has a magnitude too.
        values.untrimmedSize =
            SGSize(std::fabs(static_cast<float>(frame->valueForKey("originalWidth")->intValue())),
                   std::fabs(static_cast<float>(frame->valueForKey("originalHeight")->intValue())));
        break;
    case 1:
    case 2:
        values.rect = SGRectFromString(textForKey(frame, "frame"));
        // Formats 1 and 2 share their keys except this one: in format 1 a "rotated" entry is
        // ignored.
        values.rotated = format == 2 && frame->valueForKey("rotated")->boolValue();
        values.offset = SGPointFromString(textForKey(frame, "offset"));
        values.untrimmedSize = SGSizeFromString(textForKey(frame, "sourceSize"));
        break;
    default: {
        const SGSize spriteSize = SGSizeFromString(textForKey(frame, "spriteSize"));
        const SGRect textureRect = SGRectFromString(textForKey(frame, "textureRect"));
        // Only the origin comes from textureRect; the size is spriteSize. A textureRect at (4, 8)
        // with a spriteSize of 30 by 20 gives a 30 by 20 rectangle at (4, 8).
        values.rect = SGRect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
        values.rotated = frame->valueForKey("textureRotated")->boolValue();
        values.offset = SGPointFromString(textForKey(frame, "spriteOffset"));
        values.untrimmedSize = SGSizeFromString(textForKey(frame, "spriteSourceSize"));
        break;
    }
    }
    return values;
}

} // namespace

SGSpriteFrameCache::SGSpriteFrameCache()
    : m_spriteFrames(new SGDictionary()), m_spriteFramesAliases(new SGDictionary()) {}

SGSpriteFrameCache::~SGSpriteFrameCache() {
    m_spriteFrames->release();
    m_spriteFramesAliases->release();
}

SGSpriteFrameCache* SGSpriteFrameCache::sharedSpriteFrameCache() {
    if (s_sharedSpriteFrameCache == nullptr) {
        s_sharedSpriteFrameCache = new SGSpriteFrameCache();
    }
    return s_sharedSpriteFrameCache;
}

void SGSpriteFrameCache::purgeSharedSpriteFrameCache() {
    if (s_sharedSpriteFrameCache != nullptr) {
        s_sharedSpriteFrameCache->release();
        s_sharedSpriteFrameCache = nullptr;
    }
}

void SGSpriteFrameCache::addSpriteFramesWithFile(const char* plist) {
    if (plist == nullptr) {
        return;
    }
    const std::string path(plist);
    // The set is keyed by the path as passed, so another spelling of the same file is read again;
    // its frames are then skipped by name.
    if (m_loadedFileNames.count(path) != 0) {
        return;
    }
    SGFileUtils* fileUtils = SGFileUtils::sharedFileUtils();
    const std::string fullPath = fileUtils->fullPathForFilename(plist);
    SGDictionary* dictionary = SGDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (dictionary == nullptr) {
        SGLog::print("cannot read %s: missing, not a regular file or not a property list", fullPath.c_str());
        return;
    }
    std::string texturePath;
    if (SGDictionary* metadata = dictionaryForKey(dictionary, "metadata")) {
        const char* textureFileName = textForKey(metadata, "textureFileName");
        // A missing metadata dictionary, a missing name and an empty name all leave texturePath
        // empty, which selects the fallback below.
        if (textureFileName[0] != '\0') {
            if (!SGFileUtils::staysInsideFolder(textureFileName)) {
                SGLog::print("[SGSpriteFrameCache] %s: texture \"%s\" refused, it leaves the sheet's folder", plist,
                             textureFileName);
                // The dictionary is owned here, so each way out after it has been read must
                // release it.
                dictionary->release();
                return;
            }
            texturePath = fileUtils->fullPathFromRelativeFile(textureFileName, plist);
        }
    }
    if (texturePath.empty()) {
        const std::string::size_type dot = path.rfind('.');
        // For example, "ui/menu.plist" gives "ui/menu.png", and "menu", having no dot, gives
        // "menu.png".
        texturePath = (dot == std::string::npos ? path : path.substr(0, dot)) + ".png";
    }
    if (SGTexture2D* texture = SGTextureCache::sharedTextureCache()->addImage(texturePath.c_str())) {
        addSpriteFramesWithDictionary(dictionary, texture);
        // Recorded only once the texture has loaded, which lets a failed sheet be tried again. The
        // path is recorded even if the sheet added no frames.
        m_loadedFileNames.insert(path);
    }
    dictionary->release();
}

void SGSpriteFrameCache::addSpriteFramesWithDictionary(SGDictionary* dictionary, SGTexture2D* texture) {
    if (dictionary == nullptr) {
        return;
    }
    // A sheet without metadata is read as format 0.
    int format = 0;
    if (SGDictionary* metadata = dictionaryForKey(dictionary, "metadata")) {
        format = metadata->valueForKey("format")->intValue();
    }
    SGDictionary* frames = dictionaryForKey(dictionary, "frames");
    if (frames == nullptr || format < 0 || format > kLastFormat) {
        return;
    }
    for (SGDictElement* element = frames->firstElement(); element != nullptr; element = element->nextElement()) {
        const std::string& name = element->getStrKey();
        auto* frameDictionary = dynamic_cast<SGDictionary*>(element->getObject());
        // Tested before anything is read, so an entry whose name is already taken adds neither its
        // frame nor its aliases.
        if (frameDictionary == nullptr || m_spriteFrames->objectForKey(name) != nullptr) {
            continue;
        }
        const FrameValues values = readFrame(frameDictionary, format);
        // Must come before the aliases are stored, or a rejected frame would leave aliases that
        // lead to no frame.
        if (!values.usable()) {
            continue;
        }
        if (format == 3) {
            if (auto* aliases = dynamic_cast<SGArray*>(frameDictionary->objectForKey(std::string("aliases")))) {
                // All aliases of the frame share this one string. The reference from new is
                // dropped after the loop, so with no usable alias the string is simply freed.
                auto* frameName = new SGString(name);
                for (unsigned int i = 0; i < aliases->count(); ++i) {
                    if (auto* alias = dynamic_cast<SGString*>(aliases->objectAtIndex(i))) {
                        m_spriteFramesAliases->setObject(frameName, alias->getString());
                    }
                }
                frameName->release();
            }
        }
        auto* frame = new SGSpriteFrame();
        frame->initWithTexture(texture, values.rect, values.rotated, values.offset, values.untrimmedSize);
        m_spriteFrames->setObject(frame, name);
        // Drops the reference from new, leaving the frame to the dictionary.
        frame->release();
    }
}

// The frame is returned without a retain for the caller, who must take one to keep it beyond a
// purge of the cache.
SGSpriteFrame* SGSpriteFrameCache::spriteFrameByName(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    const std::string key(name);
    if (auto* frame = dynamic_cast<SGSpriteFrame*>(m_spriteFrames->objectForKey(key))) {
        return frame;
    }
    if (auto* frameName = dynamic_cast<SGString*>(m_spriteFramesAliases->objectForKey(key))) {
        // Aliases are followed one step only: the name found is looked up among the frames, not
        // among the aliases again. If "hero" is an alias of "hero_01.png", the second lookup uses
        // "hero_01.png", and a name with no frame gives null.
        return dynamic_cast<SGSpriteFrame*>(m_spriteFrames->objectForKey(frameName->getString()));
    }
    return nullptr;
}

} // namespace sg
