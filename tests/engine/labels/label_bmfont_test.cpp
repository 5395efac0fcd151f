/*
 * Checks how a bitmap font label places, wraps, aligns, tints and draws its characters. The
 * fixture writes a tiny font and its page into a temporary folder, and the expected positions are
 * computed from those few metrics. Each drawn character is a child sprite whose tag is its index
 * in the laid-out text, and its position is the centre of the glyph. Line breaks use up an index
 * without having a sprite, so tags after a break skip one number. The last test reads pixels back
 * to confirm that the layout reaches the screen.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/DrawCallCounter.h"
#include "engine/base/SGArray.h"
#include "engine/labels/SGBMFontConfiguration.h"
#include "engine/labels/SGLabelBMFont.h"
#include "engine/sprites/SGSprite.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGPNGWriter.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/support/TempDir.h"

using sg::SGLabelBMFont;
using sg::SGPoint;
using sg::SGSprite;

namespace {

// Glyphs A (advance 10, 8 wide, red) and B (advance 12, 14 wide, green), a space (advance 10,
// nothing drawn) and the kerning A-B = -2, on one 32 x 16 page.
const char* const kFont =
    "info face=\"Test\" size=16\n"
    "common lineHeight=16 base=12 scaleW=32 scaleH=16 pages=1\n"
    "page id=0 file=\"page.png\"\n"
    "char id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=10 page=0\n"
    "char id=66 x=8 y=0 width=14 height=16 xoffset=0 yoffset=0 xadvance=12 page=0\n"
    "char id=32 x=30 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0\n"
    "kerning first=65 second=66 amount=-2\n";

class LabelBMFontTest : public kxtest::SpriteGLTestContext {
protected:
    void SetUp() override {
        // The base class goes first, since it prepares the GL context the labels need.
        kxtest::SpriteGLTestContext::SetUp();
        sg::SGFileUtils::sharedFileUtils()->setSearchPaths({dir.path()});
        // Zeros leave the page fully transparent outside the two glyphs.
        std::vector<std::uint8_t> page(32 * 16 * 4, 0);
        for (int y = 0; y < 16; ++y) {
            // The columns 0 to 21 hold both glyphs side by side: A in 0 to 7 and B in 8 to 21. The
            // remaining ten stay transparent.
            for (int x = 0; x < 22; ++x) {
                std::uint8_t* p = &page[(y * 32 + x) * 4];
                // Channel 0 is red and channel 1 green, so a pixel's colour tells which glyph drew
                // it.
                p[x < 8 ? 0 : 1] = 255;
                p[3] = 255;
            }
        }
        ASSERT_TRUE(sg::SGPNGWriter::writeRGBA(dir.file("page.png"), page.data(), 32, 16, false));
        dir.write("test.fnt", kFont);
    }

    // The default width of -1 leaves lines unwrapped. The pointer returned is borrowed, not owned
    // by the test.
    SGLabelBMFont* label(const char* text, float width = -1.0f, sg::TextAlignment alignment = sg::kTextAlignmentLeft) {
        SGLabelBMFont* made = SGLabelBMFont::create(text, "test.fnt", width, alignment, SGPoint());
        EXPECT_NE(made, nullptr);
        return made;
    }

    // Gives null for an index without a sprite, such as that of a line break.
    static SGSprite* charSprite(SGLabelBMFont* l, int tag) { return static_cast<SGSprite*>(l->getChildByTag(tag)); }

    // Returns the text after wrapping, with the breaks that were inserted, whereas getString
    // returns it as it was set. The copy to a u16string allows comparison with u"" literals.
    static std::u16string laidOut(SGLabelBMFont* l) {
        const std::vector<unsigned short>& units = l->getLaidOutText();
        return std::u16string(units.begin(), units.end());
    }

    kxtest::TempDir dir;
};

} // namespace

TEST_F(LabelBMFontTest, MissingFontFileFailsTheCreator) {
    EXPECT_EQ(SGLabelBMFont::create("A", "none.fnt", -1, sg::kTextAlignmentLeft, SGPoint()), nullptr);
    // Here the font file itself can be read, but the page it names does not exist. That has to
    // fail the creator just like a missing font.
    dir.write("nopage.fnt", "common lineHeight=16\npage id=0 file=\"missing.png\"\nchar id=65 xadvance=1\n");
    EXPECT_EQ(SGLabelBMFont::create("A", "nopage.fnt", -1, sg::kTextAlignmentLeft, SGPoint()), nullptr);
}

TEST_F(LabelBMFontTest, KerningAndLetterSpacingPlaceCharacters) {
    const struct {
        int spacing;
        float aX;
        float bX;
        float width;
    } cases[] = {{3, 4, 18, 25}, {0, 4, 15, 22}};
    // A is 8 wide, so its centre is at 4. B starts at 10 - 2 + spacing: at 11 with spacing 3,
    // which puts its centre at 18 and the label's right edge at 11 + 14 = 25. With spacing 0 the
    // start is 8, the centre 15 and the edge 22. The edge uses B's drawn width of 14, since its
    // advance of 12 is smaller.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spacing);
        // Created by hand so that the spacing is in place before init lays out the text. The test
        // owns this label and releases it at the end of the loop.
        auto* l = new SGLabelBMFont();
        l->setLetterSpacing(c.spacing);
        ASSERT_TRUE(l->initWithString("AB", "test.fnt", -1, sg::kTextAlignmentLeft, SGPoint()));
        EXPECT_EQ(l->kerningAmount('A', 'B'), -2);
        // Kerning belongs to an ordered pair, so the reverse order has none.
        EXPECT_EQ(l->kerningAmount('B', 'A'), 0);
        EXPECT_FLOAT_EQ(charSprite(l, 0)->getPositionX(), c.aX);
        EXPECT_FLOAT_EQ(charSprite(l, 1)->getPositionX(), c.bX);
        EXPECT_FLOAT_EQ(charSprite(l, 0)->getPositionY(), 8.0f);
        EXPECT_FLOAT_EQ(l->getContentSize().width, c.width);
        EXPECT_FLOAT_EQ(l->getContentSize().height, 16.0f);
        EXPECT_STREQ(l->getString(), "AB");
        l->release();
    }
}

TEST_F(LabelBMFontTest, LineBreaksStackLinesDownwards) {
    SGLabelBMFont* l = label("A\nA\nA");
    // Three lines of 16 make 48. Line centres run down from 40 to 24 and 8, as y points upward.
    EXPECT_FLOAT_EQ(l->getContentSize().height, 48.0f);
    EXPECT_FLOAT_EQ(charSprite(l, 0)->getPositionY(), 40.0f);
    EXPECT_FLOAT_EQ(charSprite(l, 2)->getPositionY(), 24.0f);
    EXPECT_FLOAT_EQ(charSprite(l, 4)->getPositionY(), 8.0f);
    EXPECT_EQ(charSprite(l, 1), nullptr) << "a line break has no sprite";

    l->setString("A\n");
    EXPECT_FLOAT_EQ(l->getContentSize().height, 16.0f) << "a final line break is no line";
}

TEST_F(LabelBMFontTest, ShorterTextsHideSpritesAndEmptyTextKeepsTheSize) {
    SGLabelBMFont* l = label("AAAAA");
    l->setString("B");
    // The four spare sprites stay as hidden children when the text gets shorter, so the number of
    // children says nothing about the length of the text.
    ASSERT_EQ(l->getChildrenCount(), 5u);
    EXPECT_TRUE(charSprite(l, 0)->isVisible());
    for (int tag = 1; tag < 5; ++tag) {
        EXPECT_FALSE(charSprite(l, tag)->isVisible()) << tag;
    }
    EXPECT_FLOAT_EQ(l->getContentSize().width, 14.0f);
    l->setString("");
    // Empty text hides the sprites but leaves the size of the last text, here B's 14.
    EXPECT_FLOAT_EQ(l->getContentSize().width, 14.0f);
    EXPECT_FALSE(charSprite(l, 0)->isVisible());
    EXPECT_STREQ(l->getString(), "");
}

TEST_F(LabelBMFontTest, WrapsWordsToTheWidth) {
    const struct {
        const char* text;
        float width;
        bool breakWithoutSpace;
        std::u16string expected;
    } cases[] = {
        // The second word ends at 118: it moves to a line of its own, the space is dropped.
        {"AAAA AAAAAAA", 100, false, u"AAAA\nAAAAAAA"},
        // One word wider than the width stays whole, or breaks before the character that passes.
        {"AAAAAAAAAAAAA", 100, false, u"AAAAAAAAAAAAA"},
        {"AAAAAAAAAAAAA", 100, true, u"AAAAAAAAAA\nAAA"},
        // A character the font lacks stays in the text, and so does everything after it.
        {"A?A AAAAAAAAAAA", 60, false, u"A?A\nAAAAAAAAAAA"},
        {"A?AAAAAAA", 60, true, u"A?AAAAA\nAA"},
        // Blank lines stay.
        {"AA\n\nAA", 100, false, u"AA\n\nAA"},
        {"AA\n\nAAAA AAAAAAAAA", 100, false, u"AA\n\nAAAA\nAAAAAAAAA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts unwrapped, then gets the break rule before the width, so the rule is already set
        // when the width first calls for wrapping.
        SGLabelBMFont* l = label(c.text);
        l->setLineBreakWithoutSpace(c.breakWithoutSpace);
        l->setWidth(c.width);
        EXPECT_EQ(laidOut(l), c.expected);
        // Inserted breaks must not leak into the text the caller reads back.
        EXPECT_STREQ(l->getString(), c.text);
    }
}

TEST_F(LabelBMFontTest, WrappedBlankLineCountsInTheHeight) {
    // The width is wide enough for both words, but setting one sends the text through wrapping,
    // which must keep the blank line.
    SGLabelBMFont* l = label("AA\n\nAA", 100);
    EXPECT_FLOAT_EQ(l->getContentSize().height, 48.0f);
    // Indices 2 and 3 are the two breaks, so 4 is the first character of the third and lowest
    // line.
    EXPECT_FLOAT_EQ(charSprite(l, 4)->getPositionY(), 8.0f);
}

TEST_F(LabelBMFontTest, AlignmentMovesEachLine) {
    // Width 30: "AAA" ends at 28, "A" at 8.
    SGLabelBMFont* right = label("AAA\nA", -1, sg::kTextAlignmentRight);
    // The width is the total advance, 3 * 10 = 30, although the last A is drawn only up to 28.
    EXPECT_FLOAT_EQ(right->getContentSize().width, 30.0f);
    // The first line moves right by 30 - 28 = 2, so its first centre goes from 4 to 6. The second
    // moves by 30 - 8 = 22, which brings its single A to 26.
    EXPECT_FLOAT_EQ(charSprite(right, 0)->getPositionX(), 6.0f);
    EXPECT_FLOAT_EQ(charSprite(right, 2)->getPositionX(), 26.0f);
    EXPECT_FLOAT_EQ(charSprite(right, 4)->getPositionX(), 26.0f);

    SGLabelBMFont* centre = label("AAA\nA", -1, sg::kTextAlignmentCenter);
    // Centring shifts by half the free space: 2 / 2 = 1 for the first line and 22 / 2 = 11 for the
    // second.
    EXPECT_FLOAT_EQ(charSprite(centre, 0)->getPositionX(), 5.0f);
    EXPECT_FLOAT_EQ(charSprite(centre, 4)->getPositionX(), 15.0f);

    // A line ending in a character the font lacks is aligned by its last drawn character.
    SGLabelBMFont* missing = label("AAA\nA?", -1, sg::kTextAlignmentRight);
    EXPECT_FLOAT_EQ(charSprite(missing, 4)->getPositionX(), 26.0f);
}

TEST_F(LabelBMFontTest, ColourAndOpacityReachTheCharacters) {
    SGLabelBMFont* l = label("AB");
    EXPECT_TRUE(l->isOpacityModifyRGB()) << "decoded pages with alpha are premultiplied";
    // The cascade flag is off, and still the opacity has to arrive at the character sprites below.
    EXPECT_FALSE(l->isCascadeOpacityEnabled());
    l->setColor({255, 128, 0});
    l->setOpacity(128);
    SGSprite* a = charSprite(l, 0);
    EXPECT_EQ(a->getDisplayedOpacity(), 128);
    // The displayed colour is the plain one. The multiplication by opacity shows up in the quad's
    // vertex colour, where red becomes 255 * 128 / 255 = 128.
    EXPECT_EQ(a->getDisplayedColor().g, 128);
    EXPECT_EQ(a->getQuad().tl.color.r, 128) << "premultiplied by the opacity";
    EXPECT_EQ(a->getQuad().tl.color.a, 128);
}

TEST_F(LabelBMFontTest, LabelDrawsItsGlyphsInOneCall) {
    SGLabelBMFont* l = label("AB");
    l->setPosition(SGPoint(32, 24));
    // Cleared directly before the visit, because the counter is global. Two glyphs must then add a
    // single draw call.
    sg::drawCallCounter = 0;
    l->visit();
    EXPECT_EQ(sg::drawCallCounter, 1u);
    // Content 22 x 16 centred on (32, 24): A over x 21-28, B over 29-42, y 16-31.
    const struct {
        int x;
        int y;
        int r;
        int g;
    } probes[] = {{22, 17, 255, 0}, {27, 30, 255, 0}, {30, 17, 0, 255}, {41, 30, 0, 255}, {44, 24, 0, 0}, {24, 33, 0, 0}};
    // Four probes lie near opposite corners inside the glyphs. The last two lie just right of the
    // label and just above it, where nothing may be drawn.
    for (const auto& p : probes) {
        const std::vector<std::uint8_t> px = sg::SGGLContext::readPixels(p.x, p.y, 1, 1);
        ASSERT_EQ(px.size(), 4u);
        // One step of tolerance allows for rounding in blending and read-back.
        EXPECT_NEAR(px[0], p.r, 1) << p.x << ", " << p.y;
        EXPECT_NEAR(px[1], p.g, 1) << p.x << ", " << p.y;
        EXPECT_NEAR(px[2], 0, 1) << p.x << ", " << p.y;
    }
}
