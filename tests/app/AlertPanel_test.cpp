// The alert panel the shell draws over the game: its text's lines, its layout for the view, its font,
// the answers that keys and presses give, and the presenter that keeps the game paused under it
// until one of them (or the script) answers.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AlertFont.h"
#include "app/AlertPanel.h"
#include "app/AlertPanelView.h"
#include "app/AlertText.h"
#include "app/ShellAlertPresenter.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/director/SGDirector.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/platform/SGGLContext.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kx::AlertFont;
using kx::AlertPanel;
using kx::AlertText;
using kx::ShellAlertPresenter;
using sg::SGPoint;
using sg::SGRect;

SGPoint centre(const SGRect& rect) {
    return SGPoint(rect.getMidX(), rect.getMidY());
}

bool inside(const SGRect& inner, const SGRect& outer) {
    return inner.getMinX() >= outer.getMinX() && inner.getMaxX() <= outer.getMaxX() &&
           inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
}

TEST(AlertPanel, ReturnAndEnterAreOkEscapeIsCancelOtherKeysNothing) {
    const struct {
        int code;
        int answer;
    } keys[] = {
        {23, AlertPanel::kOther},      // Return, the keypad's Enter, Space
        {4, AlertPanel::kCancel},      // Escape, Backspace
        {19, AlertPanel::kNoAnswer},   // Up
        {46, AlertPanel::kNoAnswer},   // a letter
        {96, AlertPanel::kOther},      // a controller's A
        {97, AlertPanel::kCancel},     // a controller's B
        {108, AlertPanel::kNoAnswer},  // a controller's Start
        {-1, AlertPanel::kNoAnswer},
    };
    for (const auto& key : keys) {
        EXPECT_EQ(AlertPanel::answerForKey(key.code), key.answer) << key.code;
    }
}

TEST(AlertPanel, APressAnswersOnlyOnAButtonEdgesIncluded) {
    AlertPanel panel("Warning", "Reset all progress?", "Cancel", "OK");
    panel.layOut(SGPoint(0, 0), sg::SGSize(1136, 640));
    const SGRect& frame = panel.frame();
    const SGRect& cancel = panel.cancelRect();
    const SGRect& ok = panel.otherRect();
    ASSERT_TRUE(inside(frame, panel.visible()));
    ASSERT_TRUE(inside(cancel, frame) && inside(ok, frame));
    EXPECT_LT(cancel.getMaxX(), ok.getMinX()) << "Cancel on the left, apart from OK";
    EXPECT_NEAR(frame.getMidX(), 568.0f, 0.5f);
    EXPECT_NEAR(frame.getMidY(), 320.0f, 0.5f);
    EXPECT_EQ(panel.lines(), (std::vector<std::string>{"Reset all progress?"}));

    const struct {
        SGPoint point;
        int answer;
    } presses[] = {
        {centre(ok), AlertPanel::kOther},
        {centre(cancel), AlertPanel::kCancel},
        {ok.origin, AlertPanel::kOther},
        {SGPoint(cancel.getMaxX(), cancel.getMaxY()), AlertPanel::kCancel},
        {SGPoint(cancel.getMaxX() + 1.0f, cancel.getMidY()), AlertPanel::kNoAnswer},  // between the buttons
        {SGPoint(ok.getMidX(), ok.getMinY() - 1.0f), AlertPanel::kNoAnswer},          // below OK
        {SGPoint(frame.getMidX(), frame.getMaxY() - 5.0f), AlertPanel::kNoAnswer},    // the title
        {SGPoint(20.0f, 20.0f), AlertPanel::kNoAnswer},                               // off the panel
    };
    for (const auto& press : presses) {
        EXPECT_EQ(panel.answerForPress(press.point), press.answer) << press.point.x << "," << press.point.y;
    }
}

// One unit a character, three for 'm' and for '\xE2\x82\xAC' (the euro sign), as a font's advances.
float narrow(char32_t code) {
    return code == 'm' || code == 0x20AC ? 3.0f : 1.0f;
}

TEST(AlertText, LinesBreakAtSpacesAndLongWordsBetweenWholeCharacters) {
    const struct {
        std::string text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Reset all progress?", 40, {"Reset all progress?"}},
        {"Reset all progress?", 10, {"Reset all", "progress?"}},
        {"abcdefghijkl xy", 5, {"abcde", "fghij", "kl xy"}},
        {"one\ntwo  three", 20, {"one", "two  three"}},
        {"tab\tand\rreturn", 20, {"tab and return"}},
        {"", 10, {""}},
        // Wide characters: a word is broken where the next character would not fit.
        {"mmmiii", 4, {"m", "m", "mi", "ii"}},
        {"x mmm", 4, {"x", "m", "m", "m"}},
        // A word longer than a line starts after a short word, where the line stands.
        {"a bcdefgh", 5, {"a bcd", "efgh"}},
        // Ideographs break anywhere: after a word on its line, and before a word of another script.
        {"OK \xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD", 5,
         {"OK \xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xBD\xA0\xE5\xA5\xBD"}},
        {"\xE4\xBD\xA0\xE5\xA5\xBD" "abc", 4, {"\xE4\xBD\xA0\xE5\xA5\xBD", "abc"}},
        // A last line break, or spaces at a line's end, add nothing.
        {"abc\n", 10, {"abc"}},
        {"abc\n\n", 10, {"abc", ""}},
        {"ab  \ncd   ", 10, {"ab", "cd"}},
        {"\n", 10, {""}},
        // Two-, three- and four-byte characters are never split.
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9", 2, {"\xC3\xA4\xC3\xB6", "\xC3\xBC\xC3\x9F", "\xC3\xA9"}},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 6, {"\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC"}},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1, {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},
        // A line narrower than one character still holds one.
        {"mm", 1, {"m", "m"}},
        // Malformed bytes are one U+FFFD each: a stray continuation, a cut sequence, an overlong
        // '/', an encoded surrogate.
        {"a\x80" "b\xE2\x82", 20, {"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD"}},
        {"\xC0\xAF\xED\xA0\x80", 20, {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
    };
    for (const auto& item : cases) {
        const AlertText::Wrapped wrapped = AlertText::wrap(item.text, item.width, narrow, 100);
        EXPECT_EQ(wrapped.lines, item.lines) << item.text;
        EXPECT_FALSE(wrapped.cut) << item.text;
    }
}

// A word of 512 KiB: full lines until the line limit, then a cut; without a limit every character
// is on some line, none lost.
TEST(AlertText, AHugeWordFillsLinesUpToTheLimit) {
    const std::string word(512 * 1024, 'w');
    const AlertText::Wrapped limited = AlertText::wrap(word, 100, narrow, 3);
    EXPECT_TRUE(limited.cut);
    EXPECT_EQ(limited.lines, (std::vector<std::string>(3, std::string(100, 'w'))));

    const AlertText::Wrapped whole = AlertText::wrap(word, 1000, narrow, word.size());
    EXPECT_FALSE(whole.cut);
    ASSERT_EQ(whole.lines.size(), (word.size() + 999) / 1000);
    EXPECT_EQ(whole.lines.back().size(), word.size() % 1000);

    const AlertText::Wrapped lines = AlertText::wrap("aa bb\ncc dd", 2, narrow, 2);
    EXPECT_TRUE(lines.cut);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"aa", "bb"}));
}

// Only text still to show sets the cut that ends the last line in "…": not trailing spaces or line
// breaks after exactly full lines.
TEST(AlertText, OnlyVisibleTextBeyondTheLastLineCutsIt) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
        bool cut;
    } cases[] = {
        {"aa bb  ", {"aa", "bb"}, false},
        {"aa\nbb\n", {"aa", "bb"}, false},
        {"aa\nbb\n  ", {"aa", "bb"}, false},
        {"aaaa", {"aa", "aa"}, false},
        {"aa bb c", {"aa", "bb"}, true},
        {"aa\nbb\n\n\n", {"aa", "bb"}, false},
        {"aa\nbb\n\n\nc", {"aa", "bb"}, true},
        {"aaaaa", {"aa", "aa"}, true},
    };
    for (const auto& item : cases) {
        const AlertText::Wrapped wrapped = AlertText::wrap(item.text, 2, narrow, 2);
        EXPECT_EQ(wrapped.lines, item.lines) << item.text;
        EXPECT_EQ(wrapped.cut, item.cut) << item.text;
    }
}

TEST(AlertText, ATextTooWideEndsInAnEllipsisThatFits) {
    const std::string ellipsis = "\xE2\x80\xA6";
    EXPECT_EQ(AlertText::fit("abc", 3, narrow), "abc");
    EXPECT_EQ(AlertText::fit("abcd", 3, narrow), "ab" + ellipsis);
    EXPECT_EQ(AlertText::withEllipsis("abc", 10, narrow), "abc" + ellipsis);
    EXPECT_EQ(AlertText::withEllipsis("\xE2\x82\xAC\xE2\x82\xAC", 5, narrow), "\xE2\x82\xAC" + ellipsis);
    EXPECT_EQ(AlertText::withEllipsis("abc", 0, narrow), ellipsis);
}

// The panel with the installed fonts: a message longer than the visible height ends in "…", every
// text fits its place, and a portrait screen keeps the panel inside.
TEST(AlertPanel, ALongMessageIsCutToTheVisibleHeightAndAPortraitScreenKeepsThePanelInside) {
    std::string message;
    for (int i = 0; i < 200; ++i) {
        message += "word ";
    }
    AlertPanel panel("Warning", message, "Cancel", "OK");
    panel.layOut(SGPoint(0, 0), sg::SGSize(1136, 640));
    EXPECT_TRUE(inside(panel.frame(), panel.visible()));
    ASSERT_GT(panel.lines().size(), 1u);
    const std::string& last = panel.lines().back();
    EXPECT_EQ(last.substr(last.size() - 3), "\xE2\x80\xA6");
    ASSERT_EQ(panel.texts().size(), panel.lines().size() + 3);
    for (const AlertPanel::PlacedText& text : panel.texts()) {
        EXPECT_LE(text.pixelWidth, panel.frame().size.width) << text.text;
        EXPECT_GE(text.baseline.x, panel.frame().getMinX()) << text.text;
    }

    // Portrait, with a visible area that does not start at the origin.
    AlertPanel tall("Warning", "Not enough coins.", "Cancel", "OK");
    tall.layOut(SGPoint(10, 40), sg::SGSize(640, 1056));
    EXPECT_TRUE(inside(tall.frame(), tall.visible()));
    EXPECT_TRUE(inside(tall.otherRect(), tall.frame()));
    EXPECT_NEAR(tall.frame().getMidY(), 40.0f + 528.0f, 0.5f);
}

// A layout again for the same view changes nothing; a new size or pixel scale lays out anew. The
// text is drawn at the view's pixels: at least 12 pixels in a small window, larger in a large one,
// and never a texture over the driver's limit a side.
TEST(AlertPanel, ItIsLaidOutAgainOnlyWhenTheViewChanges) {
    AlertPanel panel("Warning", std::string(512 * 1024, 'w'), "Cancel", "OK");
    EXPECT_EQ(panel.layoutId(), 0u);
    EXPECT_TRUE(panel.layOut(SGPoint(0, 0), sg::SGSize(1136, 640), 1.0f));
    const std::uint64_t first = panel.layoutId();
    EXPECT_NE(first, 0u);
    EXPECT_FALSE(panel.layOut(SGPoint(0, 0), sg::SGSize(1136, 640), 1.0f));
    EXPECT_EQ(panel.layoutId(), first);
    EXPECT_EQ(panel.fontPixelSize(), 20);

    const struct {
        SGPoint origin;
        sg::SGSize size;
        float pixelScale;
        int fontAtLeast;
        int fontAtMost;
    } views[] = {
        {SGPoint(0, 0), sg::SGSize(1136, 640), 320.0f / 1136.0f, 12, 12},  // a 320 x 180 window
        {SGPoint(0, 0), sg::SGSize(1136, 700), 320.0f / 1136.0f, 12, 12},  // taller
        {SGPoint(5, 0), sg::SGSize(1136, 700), 320.0f / 1136.0f, 12, 12},  // moved
        {SGPoint(5, 0), sg::SGSize(1136, 700), 3840.0f / 1136.0f, 60, 80}, // a 4K screen
        {SGPoint(5, 0), sg::SGSize(1136, 700), 20.0f, 20, 200},            // beyond the texture's limit
    };
    std::uint64_t previous = first;
    for (const auto& view : views) {
        EXPECT_TRUE(panel.layOut(view.origin, view.size, view.pixelScale)) << view.pixelScale;
        EXPECT_GT(panel.layoutId(), previous);
        previous = panel.layoutId();
        EXPECT_GE(panel.fontPixelSize(), view.fontAtLeast) << view.pixelScale;
        EXPECT_LE(panel.fontPixelSize(), view.fontAtMost) << view.pixelScale;
        EXPECT_TRUE(inside(panel.frame(), panel.visible())) << view.pixelScale;
        EXPECT_LE(panel.frame().size.width * panel.textScale(), static_cast<float>(panel.textureLimit()));
        EXPECT_LE(panel.frame().size.height * panel.textScale(), static_cast<float>(panel.textureLimit()));
        // The one word is cut to the lines that fit and ends in "…".
        EXPECT_EQ(panel.lines().back().substr(panel.lines().back().size() - 3), "\xE2\x80\xA6");
    }
}

// The texts' texture is sized from the panel's own frame: a one-line panel in a very tall view is
// drawn at the view's pixels, a large driver limit is used, and the lines of a huge word are cut to
// the pixels they take, even in a view one pixel wide.
TEST(AlertPanel, TheTextureFollowsThePanelsFrameWithinTheDriversLimit) {
    AlertPanel tall("Warning", "Reset all progress?", "Cancel", "OK");
    tall.setTextureLimit(4096);
    AlertPanel shorter("Warning", "Reset all progress?", "Cancel", "OK");
    shorter.setTextureLimit(4096);
    tall.layOut(SGPoint(0, 0), sg::SGSize(1136, 8192), 1.0f);
    shorter.layOut(SGPoint(0, 0), sg::SGSize(1136, 4000), 1.0f);
    EXPECT_EQ(tall.textScale(), 1.0f);
    EXPECT_EQ(tall.fontPixelSize(), shorter.fontPixelSize());

    AlertPanel sharp("Warning", "Reset all progress?", "Cancel", "OK");
    sharp.setTextureLimit(8192);
    sharp.layOut(SGPoint(0, 0), sg::SGSize(1136, 640), 8.0f);
    EXPECT_EQ(sharp.textScale(), 8.0f) << "a 6080-pixel panel within an 8192-pixel limit";

    const struct {
        sg::SGSize size;
        float pixelScale;
        int limit;
    } views[] = {
        {sg::SGSize(1136, 8192), 1.0f, 4096},
        {sg::SGSize(1136, 8192), 1.0f, 16384},
        {sg::SGSize(1136, 1136.0f * 16384.0f), 1.0f / 1136.0f, 16384},  // a window 1 x 16384
    };
    for (const auto& view : views) {
        AlertPanel word("Warning", std::string(512 * 1024, 'w'), "Cancel", "OK");
        word.setTextureLimit(view.limit);
        word.layOut(SGPoint(0, 0), view.size, view.pixelScale);
        const float pixelHeight = word.frame().size.height * word.textScale();
        EXPECT_LE(pixelHeight, static_cast<float>(view.limit) + 0.5f) << view.size.height;
        EXPECT_LE(word.lines().size(), static_cast<std::size_t>(view.limit)) << view.size.height;
        EXPECT_EQ(word.lines().back().substr(word.lines().back().size() - 3), "\xE2\x80\xA6");
    }
}

// With no font found (an empty fontconfig configuration) one log line names the cause, and the
// title and buttons are drawn with the built-in face: distinct letters, not boxes.
TEST(AlertFont, WithNoFontFoundOneLineSaysWhyAndTheBuiltInFaceDrawsAscii) {
    kxtest::TempDir dir;
    const std::string config = dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    kxtest::StdoutCapture capture;
    AlertFont font(config);
    font.setPixelSize(20);
    EXPECT_EQ(font.fontCount(), 0u);
    for (char32_t code : U"WarningCancelOK!?0\u2026") {
        if (code != 0) {
            EXPECT_FALSE(font.glyph(code).box) << static_cast<unsigned>(code);
        }
    }
    EXPECT_TRUE(font.glyph(0x416).box) << "Cyrillic has no built-in glyph";
    EXPECT_NE(font.glyph('O').coverage, font.glyph('K').coverage);
    // 'O' at 20 pixels: whole-pixel cells of 2, its left side solid, its middle clear.
    const AlertFont::Glyph o = font.glyph('O');
    auto at = [&o](int x, int y) { return o.coverage[static_cast<std::size_t>(y * o.width + x)]; };
    EXPECT_EQ(o.top, 14);
    EXPECT_EQ(at(0, 7), 255);
    EXPECT_EQ(at(o.width / 2, 7), 0);

    AlertPanel panel("Warning", "Reset all progress?", "Cancel", "OK", &font);
    panel.layOut(SGPoint(0, 0), sg::SGSize(1136, 640));
    ASSERT_EQ(panel.texts().size(), 4u);
    EXPECT_EQ(panel.texts()[2].text, "Cancel");
    EXPECT_EQ(panel.texts()[3].text, "OK");
    int width = 0;
    int height = 0;
    std::vector<SGRect> boxes;
    kx::AlertPanelView::rasterise(panel, width, height, &boxes);
    ASSERT_EQ(boxes.size(), 4u);
    for (const SGRect& box : boxes) {
        EXPECT_GT(box.size.width * box.size.height, 0.0f);
    }
    const std::string out = capture.finish();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("alert font: fontconfig found no scalable font"), std::string::npos) << out;
}

// Many distinct characters keep the glyph cache within its bound, missing ones share one box, and a
// glyph dropped from the cache comes back the same.
TEST(AlertFont, TheGlyphCacheStaysBoundedAndKeepsOneBox) {
    AlertFont font;
    ASSERT_GT(font.fontCount(), 0u) << "no fonts installed (scripts/setup.sh installs them)";
    font.setPixelSize(160);
    const AlertFont::Glyph a = font.glyph('A');
    std::size_t most = 0;
    std::size_t rendered = 0;
    for (char32_t code = 0x21; code < 0x530; ++code) {
        rendered += font.glyph(code).coverage.size();
        most = std::max(most, font.cachedBytes());
    }
    ASSERT_GT(rendered, 4 * AlertFont::kCacheBytes) << "the characters drawn would not fill the cache";
    EXPECT_LE(most, AlertFont::kCacheBytes);
    for (char32_t code = 0xF0000; code < 0xF0000 + 50000; ++code) {
        ASSERT_TRUE(font.glyph(code).box);
        most = std::max(most, font.cachedBytes());
    }
    EXPECT_LE(most, AlertFont::kCacheBytes);
    EXPECT_EQ(&font.glyph(0xF0000), &font.glyph(0xF0001)) << "one box for every missing character";
    const AlertFont::Glyph again = font.glyph('A');
    EXPECT_EQ(again.coverage, a.coverage);
    EXPECT_EQ(again.advance, a.advance);
}

// The ASCII drawn ahead enters the cache within its bound at large faces too (a 200 px face is
// what a window of 11360 x 6400 asks for), with the installed fonts and with the built-in face
// alone; what was drawn ahead is used, and the bound holds as more letters and boxes follow.
TEST(AlertFont, GlyphsDrawnAheadKeepTheCacheBound) {
    kxtest::TempDir dir;
    const std::string noFonts = dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    for (const bool installed : {true, false}) {
        for (const int pixels : {200, 400}) {
            SCOPED_TRACE(std::to_string(pixels) + (installed ? " px, installed fonts" : " px, built-in face"));
            const auto made = [&](int prepared) {
                // The built-in face's one log line stays out of the test's output.
                kxtest::StdoutCapture quiet;
                auto font = installed ? std::make_unique<AlertFont>() : std::make_unique<AlertFont>(noFonts);
                if (prepared > 0) {
                    font->prepare(prepared);
                }
                font->setPixelSize(pixels);
                font->fontCount();
                return font;
            };
            const std::unique_ptr<AlertFont> drawnAhead = made(pixels);
            AlertFont& font = *drawnAhead;
            ASSERT_EQ(font.fontCount() > 0, installed);
            EXPECT_LE(font.cachedBytes(), AlertFont::kCacheBytes);
            EXPECT_GT(font.cachedGlyphs(), 8u) << "the glyphs drawn ahead are kept";
            const AlertFont::Glyph a = font.glyph('a');
            std::size_t most = font.cachedBytes();
            std::size_t rendered = 0;
            for (char32_t code = 0x20; code < 0x530; ++code) {
                rendered += font.glyph(code).coverage.size();
                most = std::max(most, font.cachedBytes());
            }
            font.glyph(0xF0000);
            most = std::max(most, font.cachedBytes());
            ASSERT_GT(rendered, 2 * AlertFont::kCacheBytes) << "the characters drawn would not fill the cache";
            EXPECT_LE(most, AlertFont::kCacheBytes);
            // A glyph drawn ahead is the one drawn when used.
            const std::unique_ptr<AlertFont> fresh = made(0);
            EXPECT_EQ(fresh->glyph('a').coverage, a.coverage);
        }
    }
}

// A character that no installed font has (U+0378 is unassigned) is drawn as a hollow box: in the
// glyph, and in the panel's drawn text, where its middle stays clear inside an outline.
TEST(AlertPanel, ACharacterNoFontHasIsABox) {
    AlertFont& font = AlertFont::shared();
    ASSERT_GT(font.fontCount(), 0u) << "no fonts installed (scripts/setup.sh installs them)";
    font.setPixelSize(20);
    EXPECT_FALSE(font.glyph('A').box);
    EXPECT_FALSE(font.glyph(0x416).box) << "Cyrillic";
    const AlertFont::Glyph box = font.glyph(0x378);
    ASSERT_TRUE(box.box);
    ASSERT_GT(box.width, 4);
    ASSERT_GT(box.height, 4);
    auto at = [&box](int x, int y) { return box.coverage[static_cast<std::size_t>(y * box.width + x)]; };
    EXPECT_EQ(at(0, 0), 255);
    EXPECT_EQ(at(box.width - 1, box.height - 1), 255);
    EXPECT_EQ(at(box.width / 2, box.height / 2), 0);
    EXPECT_GT(box.advance, static_cast<float>(box.width));

    AlertPanel panel("Warning", "\xCD\xB8", "Cancel", "OK");
    panel.layOut(SGPoint(0, 0), sg::SGSize(1136, 640));
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = kx::AlertPanelView::rasterise(panel, width, height);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height * 4));
    // The message's row: the one between the title and the buttons.
    const AlertPanel::PlacedText& line = panel.texts()[1];
    const int row = static_cast<int>(panel.frame().getMaxY() - line.baseline.y);
    auto alpha = [&](int x, int y) { return pixels[static_cast<std::size_t>((y * width + x) * 4 + 3)]; };
    int left = width;
    int right = -1;
    int top = height;
    for (int y = std::max(0, row - 30); y <= row; ++y) {
        for (int x = 0; x < width; ++x) {
            if (alpha(x, y) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
            }
        }
    }
    ASSERT_GT(right - left, 4) << "nothing drawn for the message";
    EXPECT_EQ(right - left + 1, box.width);
    EXPECT_EQ(alpha((left + right) / 2, top), 255) << "the box's top edge";
    EXPECT_EQ(alpha((left + right) / 2, top + box.height / 2), 0) << "the box's middle";
}

class AlertPresenter : public ::testing::Test {
protected:
    void SetUp() override { sg::SGDirector::sharedDirector()->resume(); }
    void TearDown() override { sg::SGDirector::sharedDirector()->resume(); }

    void show(ShellAlertPresenter& alerts, const std::string& message) {
        alerts.show("Warning", message, "Cancel", "OK",
                    [this, message](int index) { answers.push_back(message + "=" + std::to_string(index)); });
    }
    bool paused() const { return sg::SGDirector::sharedDirector()->isPaused(); }

    std::vector<std::string> answers;
};

// In a window the panel waits for the player: other keys and presses off its buttons are swallowed;
// Return answers OK, Escape Cancel, a press on a button that button.
TEST_F(AlertPresenter, InAWindowThePanelWaitsForAKeyOrAPressOnAButton) {
    ShellAlertPresenter alerts(false);
    EXPECT_FALSE(alerts.pressKey(23)) << "no alert: the key is the game's";
    EXPECT_FALSE(alerts.pressAt(SGPoint(0, 0)));

    show(alerts, "a");
    alerts.update();
    alerts.update();
    EXPECT_TRUE(alerts.isOpen()) << "nobody answered";
    EXPECT_TRUE(paused());
    EXPECT_TRUE(alerts.pressKey(46));
    ASSERT_NE(alerts.panel(), nullptr);
    EXPECT_TRUE(alerts.pressAt(alerts.panel()->frame().origin));
    EXPECT_TRUE(alerts.isOpen());
    EXPECT_TRUE(alerts.pressKey(23));
    EXPECT_FALSE(alerts.isOpen());
    EXPECT_FALSE(paused());

    // Focus gained again while the panel is open resumes the director; the next frame pauses it.
    show(alerts, "b");
    sg::SGDirector::sharedDirector()->resume();
    alerts.holdGamePaused();
    EXPECT_TRUE(paused());
    EXPECT_TRUE(alerts.pressKey(4));
    show(alerts, "c");
    EXPECT_TRUE(alerts.pressAt(centre(alerts.panel()->otherRect())));
    show(alerts, "d");
    EXPECT_TRUE(alerts.pressAt(centre(alerts.panel()->cancelRect())));
    EXPECT_EQ(answers, (std::vector<std::string>{"a=1", "b=0", "c=1", "d=0"}));
    EXPECT_FALSE(paused());
}

// Headless, a key answers an alert that waits for the script; the script's answer then waits for
// the next alert.
TEST_F(AlertPresenter, HeadlessAKeyAnswersWhileTheScriptsAnswerIsToComeAndThatAnswerWaits) {
    ShellAlertPresenter alerts(true);
    alerts.setScriptedAnswers(1);
    show(alerts, "a");
    alerts.update();
    EXPECT_TRUE(alerts.isOpen());
    alerts.pressKey(4);
    EXPECT_EQ(answers, (std::vector<std::string>{"a=0"}));
    alerts.scriptedAnswer(1);
    show(alerts, "b");
    alerts.update();
    EXPECT_EQ(answers, (std::vector<std::string>{"a=0", "b=1"}));
}

// A director with no design area yet (no view, or a view of no size) leaves the panel undrawn, with
// no projection built from the empty area; the first frame with a design area draws it.
TEST_F(AlertPresenter, ThePanelShowsOnlyOnceTheDirectorHasADesignArea) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::unique_ptr<sg::SGGLContext> context = sg::SGGLContext::create(300, 200, true);
    ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    const sg::SGSize before = director->getWinSize();
    ShellAlertPresenter alerts(false);
    show(alerts, "a");
    sg::Mat4 projection;
    sg::matrixStackGet(sg::MatrixModeProjection, &projection);
    for (const sg::SGSize& empty : {sg::SGSize(0, 0), sg::SGSize(0, 200), sg::SGSize(300, 0)}) {
        SCOPED_TRACE(std::to_string(empty.width) + " x " + std::to_string(empty.height));
        director->setWinSize(empty);
        const unsigned long calls = sg::drawCallCounter;
        alerts.draw();
        EXPECT_EQ(sg::drawCallCounter, calls);
        sg::Mat4 after;
        sg::matrixStackGet(sg::MatrixModeProjection, &after);
        EXPECT_TRUE(std::equal(projection.mat, projection.mat + 16, after.mat));
    }
    director->setWinSize(sg::SGSize(300, 200));
    const unsigned long calls = sg::drawCallCounter;
    alerts.draw();
    EXPECT_GT(sg::drawCallCounter, calls);
    director->setWinSize(before);
}

// An alert still open when the player ends is dropped: its callback never runs.
TEST_F(AlertPresenter, AnAlertOpenAtTheEndIsNeverAnswered) {
    {
        ShellAlertPresenter alerts(false);
        show(alerts, "a");
    }
    EXPECT_TRUE(answers.empty());
}

} // namespace
