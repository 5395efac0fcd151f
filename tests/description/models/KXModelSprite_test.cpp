/*
 * Checks a sprite model in two settings: its attributes, copies and file naming need only the
 * shared model store, while texture lookup needs a GL context and real PNG files. The first
 * fixture clears the store around each test; the second also points the store's data directory at
 * a temporary folder, from which the image and effect paths are built. Both work on process-wide
 * singletons, so a test that changes the data directory sets it back to "data".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description/models/resources/KXModelSprite.h"
#include "engine/director/SGConfiguration.h"
#include "engine/platform/SGPNGWriter.h"
#include "engine/textures/SGTextureCache.h"
#include "tests/description/models/ModelChecks.h"
#include "tests/engine/GLTestContext.h"
#include "tests/support/TempDir.h"

using namespace kxmodelchecks;

namespace {

// Order matters: row i is compared with attribute i + 1, since "Name" comes first, so these four
// rows demand exactly five attributes.
const std::vector<AttributeRow> kSpriteRows = {
    sizeRow("Size"),
    rectRow("Source Rect"),
    sizeRow("SourceSize"),
    pointRow("Offset", sg::SGPoint()),
};

class SpriteModelTest : public ModelTest {};

// Image files under a temporary data path, loaded over a GL context.
class SpriteTextureTest : public kxtest::GLTestContext {
protected:
    void SetUp() override
    {
        KXModelController::shared()->clear();
        kxtest::GLTestContext::SetUp();
        sg::SGConfiguration::sharedConfiguration()->gatherGLInfo();
        KXModelController::shared()->setDataDirectory(dir.path());
        dir.write("images/.keep", "");
        dir.write("effects/.keep", "");
    }
    void TearDown() override
    {
        sg::SGTextureCache::purgeSharedTextureCache();
        KXModelController::shared()->setDataDirectory("data");
        KXModelController::shared()->clear();
    }
    static bool writeImage(const std::string& path, int side)
    {
        // Four bytes per RGBA pixel, all 255, give opaque white; a side of 4 takes 64 bytes.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side * side * 4), 255);
        return sg::SGPNGWriter::writeRGBA(path, pixels.data(), side, side, false);
    }
    kxtest::TempDir dir;
};

} // namespace

TEST_F(SpriteModelTest, AttributesPackAndCopies)
{
    auto sprite = KXModelSprite::create();
    EXPECT_STREQ(sprite->className(), "KXModelSprite");
    EXPECT_EQ(sprite->name(), "");
    expectAttributeTable(*sprite, kSpriteRows);
    ModelEvents listener;
    sprite->addListener(&listener);
    // The rows set their values silently, so the listener must count nothing.
    changeAll(*sprite, kSpriteRows);
    EXPECT_EQ(listener.attributeChanges, 0);
    sprite->removeListener(&listener);
    // These numbers come from the rows' change steps: sizes become 12 by 34, and the offset moves
    // from the origin to (3, -4).
    EXPECT_EQ(sprite->size().width, 12.0f);
    EXPECT_EQ(sprite->sourceSize().height, 34.0f);
    EXPECT_EQ(sprite->offset().x, 3.0f);
    EXPECT_TRUE(sprite->sourceRect().equals(sg::SGRect(1, 2, 30, 40)));

    installKeysOf({sprite.get()});
    auto loaded = std::static_pointer_cast<KXModelSprite>(packRoundTrip(*sprite));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->sourceSize().width, 12.0f);
    expectCopies(*sprite);
    auto copy = std::static_pointer_cast<KXModelSprite>(sprite->clone(false, false));
    EXPECT_EQ(copy->size().height, 34.0f);
}

TEST_F(SpriteModelTest, FilesAndFramesAreNamedAfterTheId)
{
    store()->setDataDirectory("/games/demo");
    auto sprite = KXModelSprite::create();
    const std::string id = std::to_string(sprite->id());
    EXPECT_EQ(sprite->imagePath(), "/games/demo/images/KXModelSprite_ID" + id + ".png");
    EXPECT_EQ(sprite->effectPath(), "/games/demo/effects/KXModelSprite_ID" + id + ".png");
    EXPECT_EQ(sprite->frameName(), "KXModelSprite_ID" + id);
    // Nothing is on disk or in the caches.
    EXPECT_EQ(sprite->texture(), nullptr);
    EXPECT_EQ(sprite->spriteFrame(), nullptr);
    EXPECT_EQ(sprite->createSprite(), nullptr);
    store()->setDataDirectory("data");
}

TEST_F(SpriteModelTest, GettersOfAnUnboundCopyGiveDefaults)
{
    auto sprite = KXModelSprite::create();
    static_cast<KXAttributeSize*>(sprite->attribute("Size"))->setValue(sg::SGSize(5, 5), true);
    // The clone is taken after the rename, so it has no attribute called "Size" and its getter
    // must give 0 by 0, not the 5 by 5 set above.
    sprite->attribute("Size")->setName("Renamed", true);
    auto copy = std::static_pointer_cast<KXModelSprite>(sprite->clone(false, false));
    EXPECT_EQ(copy->size().width, 0.0f);
    EXPECT_EQ(copy->size().height, 0.0f);
}

TEST_F(SpriteTextureTest, EffectImageWinsOverACachedPlainImage)
{
    // Without a GL context the test ends here and passes with nothing checked.
    if (!context) {
        return;
    }
    auto sprite = KXModelSprite::create();
    ASSERT_TRUE(writeImage(sprite->imagePath(), 4));
    sg::SGTexture2D* plain = sprite->texture();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(sg::SGTextureCache::sharedTextureCache()->textureForKey(sprite->imagePath().c_str()), plain);
    // Written only after the plain texture is cached, so the next call must look for an effect
    // file before settling for the cached image.
    ASSERT_TRUE(writeImage(sprite->effectPath(), 8));
    sg::SGTexture2D* effect = sprite->texture();
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect, plain);
    EXPECT_EQ(sg::SGTextureCache::sharedTextureCache()->textureForKey(sprite->effectPath().c_str()), effect);
    // A repeated call must return the same texture object.
    EXPECT_EQ(sprite->texture(), effect);
    // An effect file that cannot be decoded falls back to the plain image.
    auto broken = KXModelSprite::create();
    // The frame name plus ".png" is the file name in effectPath(), so this puts undecodable bytes
    // exactly there.
    dir.write("effects/" + broken->frameName() + ".png", "not a png");
    ASSERT_TRUE(writeImage(broken->imagePath(), 4));
    sg::SGTexture2D* fallback = broken->texture();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback, sg::SGTextureCache::sharedTextureCache()->textureForKey(broken->imagePath().c_str()));
}
