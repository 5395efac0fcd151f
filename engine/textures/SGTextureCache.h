#pragma once

#include <string>

#include "engine/textures/SGImage.h"
#include "engine/base/SGObject.h"

namespace sg {

class SGDictionary;
class SGTexture2D;

// The single owner of loaded textures, keyed by full path: each file becomes one SGTexture2D,
// handed out again for every later request of that path. Nothing evicts entries. Failures give
// null without a message and cache nothing, so a later request tries again. Main thread only.
class SGTextureCache : public SGObject {
public:
    SGTextureCache();
    // Releases every texture.
    ~SGTextureCache() override;

    // The single cache, created empty on first use.
    static SGTextureCache* sharedTextureCache();
    // Releases the single cache; the next sharedTextureCache() makes a new one.
    static void purgeSharedTextureCache();

    // Decoder format from the file name (never a folder name), lower-cased: ".png" PNG, ".jpg" and
    // ".jpeg" JPEG, ".tif" TIFF, ".webp" WebP, else kFmtUnKnown.
    static ImageFormat imageFormatForPath(const std::string& path);

    // The texture of an image file; the cache owns it. Names containing ".pvr" go to the PVR
    // reader, ".pkm" to the ETC reader; other images are decoded, converted and uploaded.
    SGTexture2D* addImage(const char* path);
    // Cached under the path as given; else read from its full path, stored, returned autoreleased.
    SGTexture2D* addPVRImage(const char* path);
    // As addPVRImage with the ETC reader: null for every uncached path.
    SGTexture2D* addETCImage(const char* path);
    // With a key: the texture cached under the key's full path, else a new one made from the image,
    // stored there and returned autoreleased. Without a key: a new texture the caller owns, not
    // cached. Null for a null image or one that cannot become a texture.
    SGTexture2D* addUIImage(SGImage* image, const char* key);
    // The texture stored under the key's full path, or null.
    SGTexture2D* textureForKey(const char* key) const;
    // Removes (and releases) the texture stored under the key's full path; a null key does nothing.
    void removeTextureForKey(const char* key);

    SGTextureCache(const SGTextureCache&) = delete;
    SGTextureCache& operator=(const SGTextureCache&) = delete;

private:
    SGDictionary* m_textures;
};

}  // namespace sg
