/*
 * Checks KXModelFont, which is expected to have an empty attribute table, derives a font path from
 * its id and builds a bitmap font label from that file. The model tests need no graphics, while
 * the label test runs on a GL context and writes a small font into a temporary directory that
 * serves as the data directory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description/models/resources/KXModelFont.h"
#include "engine/labels/SGLabelBMFont.h"
#include "engine/platform/SGPNGWriter.h"
#include "tests/description/models/ModelChecks.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/support/TempDir.h"

using namespace kxmodelchecks;

namespace {

// A font with the single glyph 48, the character 0, which is all the label needs to show its text.
const char* const kFont =
    "info face=\"Test\" size=16\n"
    "common lineHeight=16 base=12 scaleW=8 scaleH=8 pages=1\n"
    "page id=0 file=\"page.png\"\n"
    "char id=48 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=9 page=0\n";

class FontModelTest : public ModelTest {};

class FontLabelTest : public kxtest::SpriteGLTestContext {
protected:
    void SetUp() override
    {
        KXModelController::shared()->clear();
        kxtest::SpriteGLTestContext::SetUp();
        // fontPath() starts from the data directory, so the label test reads what it wrote under
        // dir.
        KXModelController::shared()->setDataDirectory(dir.path());
    }
    void TearDown() override
    {
        KXModelController::shared()->setDataDirectory("data");
        KXModelController::shared()->clear();
    }
    kxtest::TempDir dir;
};

} // namespace

TEST_F(FontModelTest, AttributesPackAndCopies)
{
    auto font = KXModelFont::create();
    EXPECT_STREQ(font->className(), "KXModelFont");
    EXPECT_EQ(font->name(), "Default Font");
    expectAttributeTable(*font, {});
    installKeysOf({font.get()});
    packRoundTrip(*font);
    expectCopies(*font);
}

TEST_F(FontModelTest, FontPathIsNamedAfterTheId)
{
    // Ids go on after the one noted here, so the next model gets 7.
    store()->noteModelId(6);
    store()->setDataDirectory("/games/demo");
    auto font = KXModelFont::create();
    ASSERT_EQ(font->id(), 7u);
    EXPECT_EQ(font->fontPath(), "/games/demo/fonts/KXModelFont_ID7.fnt");
    // No font file: no label (and the failed label is released once).
    EXPECT_EQ(font->createLabel(), nullptr);
    store()->setDataDirectory("data");
}

TEST_F(FontLabelTest, LabelReadsZeroLeftAlignedAndAnchoredAtTheLeftMiddle)
{
    if (!context) {
        return;
    }
    auto font = KXModelFont::create();
    std::vector<std::uint8_t> page(8 * 8 * 4, 255);
    // The name has to match fontPath(); the font then refers to page.png in the same directory.
    dir.write("fonts/KXModelFont_ID" + std::to_string(font->id()) + ".fnt", kFont);
    ASSERT_TRUE(sg::SGPNGWriter::writeRGBA(dir.file("fonts/page.png"), page.data(), 8, 8, false));
    sg::SGLabelBMFont* label = font->createLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "0");
    EXPECT_EQ(label->getAnchorPoint().x, 0.0f);
    EXPECT_EQ(label->getAnchorPoint().y, 0.5f);
    // The one reference belongs to the caller, who gives it back with release().
    EXPECT_EQ(label->getReferenceCount(), 1u);
    label->release();
}
