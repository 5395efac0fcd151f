/*
 * Loads image files and images into textures and hands the same texture out again on later
 * requests. The entry points work out a key, look it up in m_textures, and only on a miss create a
 * texture, initialise it and store it once that succeeded. addImage picks the PVR reader, the ETC
 * reader or the SGImage decoder by file name. The dictionary's reference keeps an entry alive, so
 * the creation reference is given up after storing. The shared instance is tied to one GL context
 * generation.
 */
#include "engine/textures/SGTextureCache.h"

#include <cstdint>

#include "engine/platform/SGGLContext.h"

#include <cctype>

#include "engine/base/SGDictionary.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/platform/SGFileUtils.h"

namespace sg {

namespace {

SGTextureCache* s_sharedTextureCache = nullptr;

// The part of the path after its last '/', lower-cased.
std::string lowerCaseFileName(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char& c : name) {
        // std::tolower is undefined for negative values, which a plain char of a non-ASCII name
        // can be, hence the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string fullPathFor(const char* name) { return SGFileUtils::sharedFileUtils()->fullPathForFilename(name); }

}  // namespace

SGTextureCache::SGTextureCache() : m_textures(new SGDictionary()) {}

SGTextureCache::~SGTextureCache() { m_textures->release(); }

SGTextureCache* SGTextureCache::sharedTextureCache() {
    // Textures of a context that is gone cannot be drawn in the current one: the cache starts over.
    static std::uint64_t generation = 0;
    // The check runs on each access, so a new context generation replaces the cache at the next
    // call. Texture pointers taken from the old cache without a retain can dangle after that.
    if (s_sharedTextureCache != nullptr && generation != SGGLContext::generation()) {
        purgeSharedTextureCache();
    }
    if (s_sharedTextureCache == nullptr) {
        s_sharedTextureCache = new SGTextureCache();
        generation = SGGLContext::generation();
    }
    return s_sharedTextureCache;
}

void SGTextureCache::purgeSharedTextureCache() {
    if (s_sharedTextureCache != nullptr) {
        s_sharedTextureCache->release();
        s_sharedTextureCache = nullptr;
    }
}

ImageFormat SGTextureCache::imageFormatForPath(const std::string& path) {
    const std::string name = lowerCaseFileName(path);
    // The shortest extension tested below has four characters.
    if (name.size() < 4) {
        return kFmtUnKnown;
    }
    // The extension may stand anywhere in the name and the first test that matches wins:
    // "a.png.jpg" counts as PNG.
    if (contains(name, ".png")) {
        return kFmtPng;
    }
    if (contains(name, ".jpg") || contains(name, ".jpeg")) {
        return kFmtJpg;
    }
    if (contains(name, ".tif")) {
        return kFmtTiff;
    }
    if (contains(name, ".webp")) {
        return kFmtWebp;
    }
    return kFmtUnKnown;
}

SGTexture2D* SGTextureCache::addImage(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const std::string key = fullPathFor(path);
    if (key.empty()) {
        return nullptr;
    }
    if (SGTexture2D* cached = static_cast<SGTexture2D*>(m_textures->objectForKey(key))) {
        return cached;
    }

    const std::string name = lowerCaseFileName(key);
    // This comes before the image decoder so that double extensions such as "hero.pvr.ccz" reach
    // the PVR reader.
    if (contains(name, ".pvr")) {
        return addPVRImage(key.c_str());
    }
    if (contains(name, ".pkm")) {
        return addETCImage(key.c_str());
    }

    SGImage* image = new SGImage();
    SGTexture2D* texture = nullptr;
    if (image->initWithImageFile(key.c_str(), imageFormatForPath(key))) {
        texture = new SGTexture2D();
        if (texture->initWithImage(image)) {
            m_textures->setObject(texture, key);
            // Only the dictionary's reference is left, so the returned pointer stays valid just as
            // long as the entry does, unless the caller retains it.
            texture->release();
        } else {
            texture->release();
            texture = nullptr;
        }
    }
    image->release();
    return texture;
}

// The path itself is the key. addImage passes a full path, so textures loaded through it are found
// again by textureForKey.
SGTexture2D* SGTextureCache::addPVRImage(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    if (SGTexture2D* cached = static_cast<SGTexture2D*>(m_textures->objectForKey(std::string(path)))) {
        return cached;
    }
    SGTexture2D* texture = new SGTexture2D();
    if (!texture->initWithPVRFile(fullPathFor(path).c_str())) {
        texture->release();
        return nullptr;
    }
    m_textures->setObject(texture, path);
    // The creation reference goes with the autorelease pool, so the texture outlives an immediate
    // removal from the cache.
    texture->autorelease();
    return texture;
}

SGTexture2D* SGTextureCache::addETCImage(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    if (SGTexture2D* cached = static_cast<SGTexture2D*>(m_textures->objectForKey(std::string(path)))) {
        return cached;
    }
    SGTexture2D* texture = new SGTexture2D();
    if (!texture->initWithETCFile(fullPathFor(path).c_str())) {
        texture->release();
        return nullptr;
    }
    m_textures->setObject(texture, path);
    texture->autorelease();
    return texture;
}

SGTexture2D* SGTextureCache::addUIImage(SGImage* image, const char* key) {
    std::string fullKey;
    if (key != nullptr) {
        fullKey = fullPathFor(key);
        // A hit ignores the image, which may then even be null.
        if (SGTexture2D* cached = static_cast<SGTexture2D*>(m_textures->objectForKey(fullKey))) {
            return cached;
        }
    }
    if (image == nullptr) {
        return nullptr;
    }
    SGTexture2D* texture = new SGTexture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    // Without a key nothing else holds the texture, so the creation reference passes to the
    // caller, who must release it.
    if (key != nullptr) {
        m_textures->setObject(texture, fullKey);
        texture->autorelease();
    }
    return texture;
}

SGTexture2D* SGTextureCache::textureForKey(const char* key) const {
    if (key == nullptr) {
        return nullptr;
    }
    return static_cast<SGTexture2D*>(m_textures->objectForKey(fullPathFor(key)));
}

void SGTextureCache::removeTextureForKey(const char* key) {
    if (key == nullptr) {
        return;
    }
    m_textures->removeObjectForKey(fullPathFor(key));
}

}  // namespace sg
