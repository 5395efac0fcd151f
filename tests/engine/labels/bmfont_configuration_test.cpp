/*
 * Checks how a text font description becomes glyph definitions, kerning pairs, padding, line
 * height and an atlas name, and how configurations are cached by file name. The fixture makes a
 * temporary folder the search path, and parse writes a file there and loads it through
 * configurationForFile. Since a name that was loaded once is answered from the cache, different
 * contents need different names within a test. The later tests feed damaged lines and expect a bad
 * value to leave the field as it was.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/labels/SGBMFontConfiguration.h"
#include "engine/base/SGPoolManager.h"
#include "engine/platform/SGFileUtils.h"
#include "tests/support/TempDir.h"

using sg::SGBMFontConfiguration;

namespace {

// A font in the usual layout: padding, kerning, counts to skip, and a last line without "\n".
const char* const kFont =
    "info face=\"Arial\" size=32 bold=0 italic=0 padding=1,2,3,4 spacing=1,1\n"
    "common lineHeight=37 base=29 scaleW=256 scaleH=256 pages=1 packed=0\n"
    "page id=0 file=\"font_0.png\"\n"
    "chars count=95\n"
    "char id=32   x=0     y=0     width=0     height=0     xoffset=0     yoffset=29    xadvance=8     page=0  chnl=15\n"
    "char id=65   x=10.5  y=20    width=18    height=22    xoffset=-1    yoffset=7     xadvance=17    page=0  chnl=15\n"
    "kernings count=3\n"
    "kerning first=65  second=86  amount=-2\n"
    "char id=86   x=40    y=20    width=19    height=22    xoffset=-1    yoffset=7     xadvance=18    page=0  chnl=15";

class BMFontConfigurationTest : public ::testing::Test {
protected:
    // The temporary folder is the sole search path, so the relative names used in the tests
    // resolve inside it. The member dir is already built when this body runs.
    BMFontConfigurationTest() { sg::SGFileUtils::sharedFileUtils()->setSearchPaths({dir.path()}); }
    ~BMFontConfigurationTest() override {
        // Tests reuse names such as "f.fnt". Without the purge, a later test could be given the
        // configuration of an earlier one instead of its own file.
        SGBMFontConfiguration::purgeCache();
        // Drains the autorelease pool, so objects autoreleased during a test do not pile up into
        // the next.
        sg::SGPoolManager::sharedPoolManager()->pop();
    }

    // Parses the text as a font file of that name inside the folder.
    SGBMFontConfiguration* parse(const std::string& text, const std::string& name = "f.fnt") {
        // Written before the lookup, but a name already in the cache still yields the earlier
        // configuration, whatever is written here.
        dir.write(name, text);
        return SGBMFontConfiguration::configurationForFile(name.c_str());
    }

    kxtest::TempDir dir;
};

} // namespace

TEST_F(BMFontConfigurationTest, ReadsMetricsGlyphsKerningAndPage) {
    SGBMFontConfiguration* font = parse(kFont, "fonts/a.fnt");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getCommonHeight(), 37);
    // The four padding numbers are read in the order top, right, bottom, left.
    EXPECT_EQ(font->getPaddingTop(), 1);
    EXPECT_EQ(font->getPaddingRight(), 2);
    EXPECT_EQ(font->getPaddingBottom(), 3);
    EXPECT_EQ(font->getPaddingLeft(), 4);
    // The page name is resolved against the folder of the font file, so "font_0.png" named in
    // "fonts/a.fnt" becomes "fonts/font_0.png".
    EXPECT_EQ(font->getAtlasName(), "fonts/font_0.png");

    // Built from the char lines themselves. The declared count of 95 has no effect, and glyph 86
    // is found although it follows the kerning section.
    EXPECT_EQ(font->getCharacterSet(), (SGBMFontConfiguration::CharacterSet{32, 65, 86}));
    const sg::SGBMFontDef* a = font->getFontDef(65);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->charID, 65u);
    // Rectangle values keep their fraction, while offsets and the advance are whole numbers and
    // may be negative.
    EXPECT_FLOAT_EQ(a->rect.origin.x, 10.5f);
    EXPECT_FLOAT_EQ(a->rect.origin.y, 20.0f);
    EXPECT_FLOAT_EQ(a->rect.size.width, 18.0f);
    EXPECT_FLOAT_EQ(a->rect.size.height, 22.0f);
    EXPECT_EQ(a->xOffset, -1);
    EXPECT_EQ(a->yOffset, 7);
    EXPECT_EQ(a->xAdvance, 17);
    // The last line has no "\n".
    ASSERT_NE(font->getFontDef(86), nullptr);
    EXPECT_EQ(font->getFontDef(86)->xAdvance, 18);

    // The pair applies in its order only; the count lines add nothing.
    const SGBMFontConfiguration::KerningMap& kerning = font->getKerning();
    EXPECT_EQ(kerning.size(), 1u);
    // Asserted before the lookup below, because at() throws when the key is missing.
    ASSERT_EQ(kerning.count(SGBMFontConfiguration::kerningKey(65, 86)), 1u);
    EXPECT_EQ(kerning.at(SGBMFontConfiguration::kerningKey(65, 86)), -2);
    EXPECT_EQ(kerning.count(SGBMFontConfiguration::kerningKey(86, 65)), 0u);
    // The key packs the low 16 bits of both codes, the first in the upper half: 0x12345 gives
    // 0x2345 and 0xABCDE gives 0xBCDE. Higher bits are dropped, so codes that differ only there
    // share a key.
    EXPECT_EQ(SGBMFontConfiguration::kerningKey(0x12345, 0xABCDE), 0x2345BCDEu);
}

TEST_F(BMFontConfigurationTest, SameNameIsReadOnceAndUnreadableIsNotCached) {
    // The file does not exist yet. The same name loads below once the file is written, which shows
    // that the failed attempt was not remembered.
    EXPECT_EQ(SGBMFontConfiguration::configurationForFile("f.fnt"), nullptr);
    EXPECT_EQ(SGBMFontConfiguration::configurationForFile(nullptr), nullptr);

    SGBMFontConfiguration* first = parse("char id=1 xadvance=5\n");
    ASSERT_NE(first, nullptr);
    // Replaces the file on disk. The next lookup must return the same object with glyph 1, not a
    // new one with glyph 2.
    dir.write("f.fnt", "char id=2 xadvance=6\n");
    EXPECT_EQ(SGBMFontConfiguration::configurationForFile("f.fnt"), first);
    EXPECT_NE(first->getFontDef(1), nullptr);
    EXPECT_EQ(first->getFontDef(2), nullptr);

    // An empty file is readable: a font without glyphs.
    SGBMFontConfiguration* empty = parse("", "empty.fnt");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getCharacterSet().empty());
}

// Each line is parsed as a font file of its own and glyph 7 is examined. An absent or unreadable
// field leaves 0, since a new glyph starts from zeros.
TEST_F(BMFontConfigurationTest, MissingAndMalformedFieldsKeepTheirValues) {
    struct Case {
        const char* line;
        bool glyph;  // whether glyph 7 exists afterwards
        // The three expected numbers are not compared when glyph is false, as there is no
        // definition to read then.
        float x;
        float width;
        short xAdvance;
    };
    // The rejected values are text, nan, inf and numbers out of range: 1e99 is too large for a
    // float and 70000 for a short, which ends at 32767. The limit -32768 still fits and is kept,
    // as is a negative width. A closing "\r" does no harm, but leading spaces keep a line from
    // being recognised.
    const Case cases[] = {
        {"char id=7", true, 0, 0, 0},
        {"char id=7 x=3 width=4 xadvance=5\r", true, 3, 4, 5},
        {"char id=7 x=abc width=1e99 xadvance=70000", true, 0, 0, 0},
        {"char id=7 x=nan width=inf xadvance=-32768", true, 0, 0, -32768},
        {"char id=7 x= width=-2 xadvance=", true, 0, -2, 0},
        {"char id=-7 x=1", false, 0, 0, 0},
        {"char id=abc x=1", false, 0, 0, 0},
        {"char id=99999999999999999999 x=1", false, 0, 0, 0},
        {"chars count=7", false, 0, 0, 0},
        {"  char id=7", false, 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The running number gives each case a new name. With one shared name, the cache would
        // answer all later cases with the first result.
        SGBMFontConfiguration* font = parse(c.line, "case" + std::to_string(n++) + ".fnt");
        ASSERT_NE(font, nullptr);
        const sg::SGBMFontDef* def = font->getFontDef(7);
        ASSERT_EQ(def != nullptr, c.glyph);
        if (def) {
            EXPECT_FLOAT_EQ(def->rect.origin.x, c.x);
            EXPECT_FLOAT_EQ(def->rect.size.width, c.width);
            EXPECT_EQ(def->xAdvance, c.xAdvance);
        }
    }
}

TEST_F(BMFontConfigurationTest, MalformedHeaderLinesLeaveTheirValues) {
    SGBMFontConfiguration* font = parse(
        "info face=\"x\" padding=9,8,7,6\n"
        "info face=\"x\" padding=5,z,1,1\n"
        "info face=\"x\" size=3\n"
        "common lineHeight=20\n"
        "common lineHeight=99999999999\n"
        "page id=0 file=\"good.png\"\n"
        "page id=1 file=\"unterminated\n"
        "page id=2 file=none\n"
        "kerning first=1 second=2\n"
        "kerning first=999999999999 second=3 amount=4\n"
        "\n\n");
    ASSERT_NE(font, nullptr);
    // The second padding line replaces 9 with 5 and then stops at "z". The two numbers after it
    // are not applied either, so 8, 7 and 6 remain from the first line.
    EXPECT_EQ(font->getPaddingTop(), 5);
    EXPECT_EQ(font->getPaddingRight(), 8);
    EXPECT_EQ(font->getPaddingBottom(), 7);
    EXPECT_EQ(font->getPaddingLeft(), 6);
    // 99999999999 does not fit an int, so the height read before it stays.
    EXPECT_EQ(font->getCommonHeight(), 20);
    // A file name counts only between two quotes. The unterminated and the unquoted one leave the
    // first page's name in place.
    EXPECT_EQ(font->getAtlasName(), "good.png");
    const SGBMFontConfiguration::KerningMap& kerning = font->getKerning();
    // A pair without an amount is still stored, with the value 0.
    EXPECT_EQ(kerning.at(SGBMFontConfiguration::kerningKey(1, 2)), 0);
    // An unreadable first code stays 0.
    EXPECT_EQ(kerning.at(SGBMFontConfiguration::kerningKey(0, 3)), 4);
}
