#pragma once

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

#include "description/models/resources/KXModelAtlas.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/sprites/SGSpriteFrameCache.h"
#include "engine/textures/SGTexture2D.h"

namespace kxtest {

// The folder the build writes the sample game to: "games" beside the test binaries' "tests" folder.
inline std::string gamesFolder()
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return std::string();
    }
    return (std::filesystem::path(std::string(path, static_cast<std::size_t>(length))).parent_path().parent_path() /
            "games")
        .string();
}

inline bool sampleGameWritten()
{
    return std::filesystem::exists(gamesFolder() + "/sample-loose/data/Keys.pack");
}

// The first model of the class with that name, or null.
template <class T>
std::shared_ptr<T> named(const std::string& name)
{
    for (const auto& model : KXModelController::shared()->getModels<T>()) {
        if (model->name() == name) {
            return model;
        }
    }
    return nullptr;
}

// A sheet of one frame covering the whole texture.
inline sg::SGDictionary* singleFrameSheet(const std::string& name, sg::SGTexture2D* texture)
{
    const sg::SGSize size = texture->getContentSize();
    sg::SGDictionary* frame = sg::SGDictionary::create();
    frame->setObject(sg::SGString::createWithFormat("{{0,0},{%d,%d}}", static_cast<int>(size.width),
                                                    static_cast<int>(size.height)),
                     "frame");
    sg::SGDictionary* frames = sg::SGDictionary::create();
    frames->setObject(frame, name);
    sg::SGDictionary* metadata = sg::SGDictionary::create();
    metadata->setObject(sg::SGString::create("2"), "format");
    sg::SGDictionary* sheet = sg::SGDictionary::create();
    sheet->setObject(metadata, "metadata");
    sheet->setObject(frames, "frames");
    return sheet;
}

// Loads the sample game's loose files whole (start-up load, then every step) and puts its atlases
// and single pictures in the sprite-frame cache. Needs a GL context. The error text on failure.
inline bool loadSampleGameFiles(std::string* error)
{
    const std::string games = gamesFolder();
    KXModelController* store = KXModelController::shared();
    store->clear();
    store->setArchiveMode(false);
    store->setDataDirectory(games + "/sample-loose/data");
    store->loadStartup(games + "/sample/data/data.pkg", KXArchiveSettings::keyText());
    store->clear();
    bool done = false;
    for (int step = 0; step < 10000 && !done && !store->loadFailed(); ++step) {
        done = store->loadNextFromFiles();
    }
    if (!done) {
        if (error != nullptr) {
            *error = store->lastError();
        }
        return false;
    }
    sg::SGSpriteFrameCache* frames = sg::SGSpriteFrameCache::sharedSpriteFrameCache();
    for (const auto& atlas : store->getModels<KXModelAtlas>()) {
        frames->addSpriteFramesWithFile(atlas->plistPath().c_str());
    }
    for (const auto& sprite : store->getModels<KXModelSprite>()) {
        sg::SGTexture2D* texture = sprite->spriteFrame() ? nullptr : sprite->texture();
        if (texture) {
            frames->addSpriteFramesWithDictionary(singleFrameSheet(sprite->frameName(), texture), texture);
        }
    }
    return true;
}

// Empties the frame cache and the model store and points the store back at "data".
inline void unloadSampleGame()
{
    sg::SGSpriteFrameCache::purgeSharedSpriteFrameCache();
    KXModelController::shared()->setDataDirectory("data");
    KXModelController::shared()->clear();
}

} // namespace kxtest
