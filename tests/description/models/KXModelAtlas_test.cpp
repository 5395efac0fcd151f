/*
 * Checks KXModelAtlas: its attributes, packing and copying, the clamping of its sides, and the
 * image and plist paths built from the data directory and the model id. The path test changes the
 * data directory of the store and puts the usual one back at its end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "description/models/resources/KXModelAtlas.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "tests/description/models/ModelChecks.h"

using namespace kxmodelchecks;

namespace {

// The two numbers after a side's default are its smallest and largest value; padding is given no
// such limits.
const std::vector<AttributeRow> kAtlasRows = {
    floatRow("width", 2048.0f, 128.0f, 4096.0f),
    floatRow("height", 2048.0f, 128.0f, 4096.0f),
    floatRow("padding", 4.0f),
};

class AtlasModelTest : public ModelTest {};

} // namespace

TEST_F(AtlasModelTest, AttributesPackAndCopies)
{
    auto atlas = KXModelAtlas::create();
    EXPECT_STREQ(atlas->className(), "KXModelAtlas");
    expectAttributeTable(*atlas, kAtlasRows);
    EXPECT_EQ(atlas->width(), 2048.0f);
    EXPECT_EQ(atlas->padding(), 4.0f);
    // The new value 300 lies inside 128 to 4096, so the sides keep it unclamped and the loaded
    // height can be checked against it.
    changeAll(*atlas, kAtlasRows);
    auto sprite = KXModelSprite::create();
    atlas->addChild(sprite, true);
    atlas->addChild(KXModelSpriteContainer::create(), true);
    EXPECT_EQ(atlas->sprites(), (std::vector<std::shared_ptr<KXModelSprite>>{sprite}));
    installKeysOf({atlas.get()});
    // The container child is stored as well, although sprites() leaves it out.
    for (const auto& child : atlas->children()) {
        store()->addModel(child);
    }
    auto loaded = std::static_pointer_cast<KXModelAtlas>(packRoundTrip(*atlas));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->height(), 300.0f);
    EXPECT_EQ(loaded->sprites(), atlas->sprites());
    expectCopies(*atlas);
}

TEST_F(AtlasModelTest, SidesStayInRange)
{
    auto atlas = KXModelAtlas::create();
    ModelEvents listener;
    atlas->addListener(&listener);
    auto* width = static_cast<KXAttributeFloat*>(atlas->attribute("width"));
    const struct {
        float set;
        float stored;
    } cases[] = {{100.0f, 128.0f}, {5000.0f, 4096.0f}, {1024.0f, 1024.0f}, {-1.0f, 128.0f}};
    for (const auto& c : cases) {
        width->setValue(c.set, false);
        EXPECT_EQ(atlas->width(), c.stored) << c.set;
    }
    // The stored width goes 2048, 128, 4096, 1024, 128, so each case is a real change and notifies
    // once.
    EXPECT_EQ(listener.attributeChanges, 4);
    atlas->removeListener(&listener);
}

TEST_F(AtlasModelTest, FilesAreNamedAfterTheId)
{
    store()->setDataDirectory("/games/demo");
    auto atlas = KXModelAtlas::create();
    const std::string id = std::to_string(atlas->id());
    EXPECT_EQ(atlas->imagePath(), "/games/demo/atlases/atlas_ID" + id + ".png");
    EXPECT_EQ(atlas->plistPath(), "/games/demo/atlases/atlas_ID" + id + ".plist");
    store()->setDataDirectory("data");
}
