/*
 * Checks how a file name picks an image format and how the shared texture cache stores, finds and
 * drops textures. The fixture points file lookup at a temporary folder, so a short name and its
 * full path reach the same file, and it purges the cache singleton after a test so that no texture
 * carries over. The cases write small files or build images in memory, add them to the cache, then
 * compare pointers, sizes and reference counts.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/SGConfiguration.h"
#include "engine/textures/SGImage.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureCache.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGPNGWriter.h"
#include "tests/engine/GLTestContext.h"
#include "tests/engine/PVRFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/CczWriter.h"

namespace {

using sg::SGTextureCache;

// Case is ignored and the extension comes from the last path part alone: images.png/readme has
// none, while /photos.jpg/hero.png is a PNG in spite of its folder.
TEST(TextureCacheFormat, KindComesFromTheFileName) {
    struct Row {
        const char* path;
        sg::ImageFormat format;
    };
    const Row rows[] = {
        {"Hero.PNG", sg::kFmtPng},
        {"photo.jpeg", sg::kFmtJpg},
        {"/a/b/shot.JPG", sg::kFmtJpg},
        {"scan.tiff", sg::kFmtTiff},
        {"leaf.webp", sg::kFmtWebp},
        {"noextension", sg::kFmtUnKnown},
        {"a.b", sg::kFmtUnKnown},
        {"images.png/readme", sg::kFmtUnKnown},
        {"/photos.jpg/hero.png", sg::kFmtPng},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(SGTextureCache::imageFormatForPath(row.path), row.format);
    }
}

class TextureCache : public kxtest::GLTestContext {
protected:
    void SetUp() override {
        kxtest::GLTestContext::SetUp();
        // The context set-up has to come first, as GL information can be read only while a context
        // is current.
        sg::SGConfiguration::sharedConfiguration()->gatherGLInfo();
        sg::SGFileUtils::sharedFileUtils()->setSearchPaths({dir.path()});
    }
    void TearDown() override { SGTextureCache::purgeSharedTextureCache(); }

    // A 2 x 1 opaque PNG at the name inside the folder; returns its full path.
    std::string writePNG(const std::string& name) {
        const std::uint8_t pixels[] = {10, 20, 30, 255, 40, 50, 60, 255};
        // The empty write yields the full path, and the PNG writer then fills that same file.
        // EXPECT is used below because gtest's ASSERT macros do not compile in a function that
        // returns a value.
        const std::string path = dir.write(name, "");
        EXPECT_TRUE(sg::SGPNGWriter::writeRGBA(path, pixels, 2, 1, false));
        return path;
    }

    kxtest::TempDir dir;
};

TEST_F(TextureCache, OneTexturePerResolvedPath) {
    const std::string full = writePNG("Hero.PNG");
    SGTextureCache* cache = SGTextureCache::sharedTextureCache();
    EXPECT_EQ(cache, SGTextureCache::sharedTextureCache());

    sg::SGTexture2D* byName = cache->addImage("Hero.PNG");
    ASSERT_NE(byName, nullptr);
    // The full path leads to the entry already stored, so the first texture comes back. The count
    // of 1 checked below shows that a repeated add takes no extra reference for the caller.
    EXPECT_EQ(cache->addImage(full.c_str()), byName);
    EXPECT_EQ(cache->textureForKey("Hero.PNG"), byName);
    EXPECT_EQ(cache->textureForKey(full.c_str()), byName);
    EXPECT_EQ(byName->getReferenceCount(), 1u);
    EXPECT_EQ(byName->getPixelsWide(), 2u);
    EXPECT_EQ(byName->getPixelFormat(), sg::kTexturePixelFormatRGBA8888);

    EXPECT_EQ(cache->textureForKey("never-added.png"), nullptr);
    // The id is saved now because byName may dangle once the cache lets go of it. Ids are compared
    // after the reload, not pointers, since the allocator may reuse the old address.
    const unsigned int firstId = byName->getId();
    cache->removeTextureForKey(full.c_str());
    cache->removeTextureForKey(nullptr);
    EXPECT_EQ(cache->textureForKey("Hero.PNG"), nullptr);
    sg::SGTexture2D* reloaded = cache->addImage("Hero.PNG");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded->getId(), firstId);
}

TEST_F(TextureCache, ReaderIsChosenFromTheFileName) {
    SGTextureCache* cache = SGTextureCache::sharedTextureCache();
    const std::string pvr = kxtest::PVRFileBuilder::v2(4, 2, 0x12, kxtest::PVRFileBuilder::pattern(32));
    dir.write("map.pvr.ccz", kxfix::CczWriter::plain(pvr));
    sg::SGTexture2D* map = cache->addImage("map.pvr.ccz");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getPixelsWide(), 4u);
    EXPECT_EQ(map->getPixelsHigh(), 2u);
    EXPECT_EQ(map->getShaderProgram(), nullptr);
    EXPECT_EQ(cache->addImage("map.pvr.ccz"), map);
    EXPECT_EQ(cache->textureForKey(dir.file("map.pvr.ccz").c_str()), map);

    // A folder named like a PVR file does not make its PNG a PVR file.
    writePNG("tiles.pvr/floor.png");
    sg::SGTexture2D* floor = cache->addImage("tiles.pvr/floor.png");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->getPixelsWide(), 2u);

    dir.write("t.pkm", std::string(32, '\0'));
    EXPECT_EQ(cache->addImage("t.pkm"), nullptr);
    EXPECT_EQ(cache->addETCImage("t.pkm"), nullptr);
}

TEST_F(TextureCache, FailuresAreNotCached) {
    SGTextureCache* cache = SGTextureCache::sharedTextureCache();
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->addImage(nullptr), nullptr);
    // This miss happens before the file exists. The add at the end uses the same name and would
    // fail too if the cache had stored the null result.
    EXPECT_EQ(cache->addImage("late.png"), nullptr);
    dir.write("broken.png", "not a picture");
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    dir.write("broken.pvr", "not a pvr file");
    EXPECT_EQ(cache->addImage("broken.pvr"), nullptr);
    EXPECT_EQ(cache->textureForKey("broken.png"), nullptr);

    writePNG("late.png");
    sg::SGFileUtils::sharedFileUtils()->purgeCachedEntries();
    EXPECT_NE(cache->addImage("late.png"), nullptr);
}

TEST_F(TextureCache, ImagesInMemoryAreKeyedOrOwnedByTheCaller) {
    SGTextureCache* cache = SGTextureCache::sharedTextureCache();
    const std::vector<std::uint8_t> first(4 * 4, 255);
    const std::vector<std::uint8_t> second(8 * 4, 0);
    auto* one = new sg::SGImage();
    ASSERT_TRUE(one->initWithImageData(first.data(), 16, sg::kFmtRawData, 2, 2));
    auto* two = new sg::SGImage();
    ASSERT_TRUE(two->initWithImageData(second.data(), 32, sg::kFmtRawData, 4, 2));

    sg::SGTexture2D* keyed = cache->addUIImage(one, "sg_fps_images");
    ASSERT_NE(keyed, nullptr);
    // The key decides, not the picture: the second image is 4 pixels wide, yet the stored texture
    // of width 2 comes back.
    EXPECT_EQ(cache->addUIImage(two, "sg_fps_images"), keyed);
    EXPECT_EQ(keyed->getPixelsWide(), 2u);
    EXPECT_EQ(cache->textureForKey("sg_fps_images"), keyed);
    cache->removeTextureForKey("sg_fps_images");
    EXPECT_EQ(cache->textureForKey("sg_fps_images"), nullptr);

    // With a null key the caller holds the single reference, with no autorelease pending, and has
    // to release the texture itself.
    sg::SGTexture2D* owned = cache->addUIImage(two, nullptr);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->getReferenceCount(), 1u);
    EXPECT_EQ(owned->getAutoreleaseCount(), 0u);
    EXPECT_EQ(owned->getPixelsWide(), 4u);
    owned->release();
    EXPECT_EQ(cache->addUIImage(nullptr, "other"), nullptr);
    one->release();
    two->release();
}

}  // namespace
