// The alert panel in a headless 1136 x 640 GL context.
// - BM_AlertPanelFrame: one frame of an open panel (its layout for the view and its drawing, then
//   glFinish) for a short message, for a 512 KiB message of one word and for 40 short lines, in the
//   same loop. "ratio" is the long message's frame time over the short one's (above 1 only by the
//   taller panel it fills); "ratio_same_size" over that of the 40 lines, which fill a panel as tall
//   as the long message does (near 1: the frame cost does not grow with the message's length).
// - BM_AlertPanelOpen/0 (short message), /1 (512 KiB of one word): what opening the panel or a new
//   view size costs once: the layout, the texts drawn into pixels and the texture made of them;
//   next to a raw baseline in the same loop, which draws the same visible texts with FreeType
//   directly (the same font file, no glyphs kept) and uploads them with bare GL. "ratio" is the
//   panel's time over the raw time.
// - BM_AlertPanelFirstOpen: the first open of a short message with a new font (no glyphs kept) next
//   to a later one; "ratio" is first over later (near 1: the first panel costs no more).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/AlertFont.h"
#include "app/AlertPanel.h"
#include "app/AlertPanelView.h"
#include "app/AlertText.h"
#include "app/ShellAlertPresenter.h"
#include "bench/HeadlessDirector.h"
#include "engine/director/SGDirector.h"
#include "engine/textures/SGTexture2D.h"

namespace {

const std::string kShort = "Reset all progress?";

std::string longWord() {
    return std::string(512 * 1024, 'w');
}

void BM_AlertPanelFrame(benchmark::State& state) {
    kxbench::ensureHeadlessDirector();
    sg::SGDirector::sharedDirector()->setProjection(sg::SGDirector::kProjection2D);
    std::string lines;
    for (int i = 0; i < 40; ++i) {
        lines += "Reset all progress?\n";
    }
    kx::ShellAlertPresenter shortAlert(false);
    kx::ShellAlertPresenter longAlert(false);
    kx::ShellAlertPresenter linesAlert(false);
    shortAlert.show("Warning", kShort, "Cancel", "OK", nullptr);
    longAlert.show("Warning", longWord(), "Cancel", "OK", nullptr);
    linesAlert.show("Warning", lines, "Cancel", "OK", nullptr);
    using Clock = std::chrono::steady_clock;
    Clock::duration shortTime{};
    Clock::duration longTime{};
    Clock::duration linesTime{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        shortAlert.draw();
        glFinish();
        const Clock::time_point t1 = Clock::now();
        longAlert.draw();
        glFinish();
        const Clock::time_point t2 = Clock::now();
        linesAlert.draw();
        glFinish();
        const Clock::time_point t3 = Clock::now();
        shortTime += t1 - t0;
        longTime += t2 - t1;
        linesTime += t3 - t2;
    }
    const double frames = static_cast<double>(state.iterations());
    const double shortSeconds = std::chrono::duration<double>(shortTime).count();
    const double longSeconds = std::chrono::duration<double>(longTime).count();
    const double linesSeconds = std::chrono::duration<double>(linesTime).count();
    state.counters["short_us"] = shortSeconds * 1e6 / frames;
    state.counters["long_us"] = longSeconds * 1e6 / frames;
    state.counters["same_size_us"] = linesSeconds * 1e6 / frames;
    state.counters["ratio"] = shortSeconds > 0.0 ? longSeconds / shortSeconds : 0.0;
    state.counters["ratio_same_size"] = linesSeconds > 0.0 ? longSeconds / linesSeconds : 0.0;
}
BENCHMARK(BM_AlertPanelFrame)->Unit(benchmark::kMicrosecond);

// The visible texts drawn with FreeType alone from the sans-serif font fontconfig matches first.
class RawText {
public:
    RawText() {
        FcInit();
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FT_Init_FreeType(&m_library) == 0 &&
            FT_New_Face(m_library, reinterpret_cast<const char*>(file), 0, &m_face) != 0) {
            m_face = nullptr;
        }
        if (match) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        glGenTextures(1, &m_texture);
    }
    ~RawText() {
        glDeleteTextures(1, &m_texture);
        if (m_face) {
            FT_Done_Face(m_face);
        }
        if (m_library) {
            FT_Done_FreeType(m_library);
        }
    }
    bool usable() const { return m_face != nullptr; }

    // The panel's texts at its font size into a buffer of its frame's pixels, then a texture.
    void draw(const kx::AlertPanel& panel) {
        const float scale = panel.textScale();
        const int width = static_cast<int>(std::ceil(panel.frame().size.width * scale));
        const int height = static_cast<int>(std::ceil(panel.frame().size.height * scale));
        m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(panel.fontPixelSize()));
        for (const kx::AlertPanel::PlacedText& placed : panel.texts()) {
            int pen = static_cast<int>(std::lround((placed.baseline.x - panel.frame().getMinX()) * scale));
            const int baseline =
                static_cast<int>(std::lround((panel.frame().getMaxY() - placed.baseline.y) * scale));
            for (std::size_t at = 0; at < placed.text.size();) {
                const char32_t code = kx::AlertText::next(placed.text, at);
                if (FT_Load_Char(m_face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
                    continue;
                }
                const FT_GlyphSlot slot = m_face->glyph;
                for (int y = 0; y < static_cast<int>(slot->bitmap.rows); ++y) {
                    const int row = baseline - slot->bitmap_top + y;
                    for (int x = 0; x < static_cast<int>(slot->bitmap.width); ++x) {
                        const int column = pen + slot->bitmap_left + x;
                        if (row >= 0 && row < height && column >= 0 && column < width) {
                            const std::uint8_t alpha = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
                            std::uint8_t* pixel = &m_pixels[(static_cast<std::size_t>(row) * width + column) * 4];
                            pixel[0] = pixel[1] = pixel[2] = pixel[3] = alpha;
                        }
                    }
                }
                pen += static_cast<int>(slot->advance.x >> 6);
            }
        }
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    GLuint m_texture = 0;
    std::vector<std::uint8_t> m_pixels;
};

// What opening costs: the panel laid out in a 1136 x 640 view, drawn into pixels and made a texture
// (the caller releases it).
sg::SGTexture2D* openedTexture(kx::AlertPanel& panel) {
    panel.layOut(sg::SGPoint(0, 0), sg::SGSize(1136, 640), 1.0f);
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = kx::AlertPanelView::rasterise(panel, width, height);
    auto* texture = new sg::SGTexture2D();
    texture->initWithData(pixels.data(), sg::kTexturePixelFormatRGBA8888, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height),
                          sg::SGSize(static_cast<float>(width), static_cast<float>(height)));
    return texture;
}

void BM_AlertPanelOpen(benchmark::State& state) {
    kxbench::ensureHeadlessDirector();
    const std::string message = state.range(0) == 0 ? kShort : longWord();
    RawText raw;
    if (!raw.usable()) {
        state.SkipWithError("no font found");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration panelTime{};
    Clock::duration rawTime{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        kx::AlertPanel panel("Warning", message, "Cancel", "OK");
        sg::SGTexture2D* texture = openedTexture(panel);
        glFinish();
        const Clock::time_point t1 = Clock::now();
        raw.draw(panel);
        glFinish();
        const Clock::time_point t2 = Clock::now();
        texture->release();
        panelTime += t1 - t0;
        rawTime += t2 - t1;
    }
    const double runs = static_cast<double>(state.iterations());
    const double panelSeconds = std::chrono::duration<double>(panelTime).count();
    const double rawSeconds = std::chrono::duration<double>(rawTime).count();
    state.counters["panel_us"] = panelSeconds * 1e6 / runs;
    state.counters["raw_us"] = rawSeconds * 1e6 / runs;
    state.counters["ratio"] = rawSeconds > 0.0 ? panelSeconds / rawSeconds : 0.0;
}
BENCHMARK(BM_AlertPanelOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first open of a panel: a new font prepared as the shell prepares it while the game loads (the
// lookup and the ASCII drawn ahead on the font's thread, waited for in lookup_us), no glyph used
// yet, then the panel laid out, drawn into pixels and made a texture; next to a later open with a
// font used before, in the same loop. Their order alternates, so that neither always finds the
// caches warmed by the other. "ratio" is the first open's time over the later one's.
void BM_AlertPanelFirstOpen(benchmark::State& state) {
    kxbench::ensureHeadlessDirector();
    using Clock = std::chrono::steady_clock;
    Clock::duration lookupTime{};
    Clock::duration firstTime{};
    Clock::duration laterTime{};
    auto open = [](kx::AlertFont& font) {
        const Clock::time_point start = Clock::now();
        kx::AlertPanel panel("Warning", kShort, "Cancel", "OK", &font);
        sg::SGTexture2D* texture = openedTexture(panel);
        glFinish();
        texture->release();
        return Clock::now() - start;
    };
    kx::AlertFont used;
    open(used);
    bool firstGoesFirst = true;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        kx::AlertFont font;
        // As the shell does while the game loads: the ASCII drawn ahead at the panel's size in a
        // 1136 x 640 view.
        font.prepare(20);
        benchmark::DoNotOptimize(font.fontCount());
        lookupTime += Clock::now() - t0;
        if (firstGoesFirst) {
            firstTime += open(font);
            laterTime += open(used);
        } else {
            laterTime += open(used);
            firstTime += open(font);
        }
        firstGoesFirst = !firstGoesFirst;
    }
    const double runs = static_cast<double>(state.iterations());
    const double lookupSeconds = std::chrono::duration<double>(lookupTime).count();
    const double firstSeconds = std::chrono::duration<double>(firstTime).count();
    const double laterSeconds = std::chrono::duration<double>(laterTime).count();
    state.counters["lookup_us"] = lookupSeconds * 1e6 / runs;
    state.counters["first_us"] = firstSeconds * 1e6 / runs;
    state.counters["later_us"] = laterSeconds * 1e6 / runs;
    state.counters["ratio"] = laterSeconds > 0.0 ? firstSeconds / laterSeconds : 0.0;
}
BENCHMARK(BM_AlertPanelFirstOpen)->Unit(benchmark::kMicrosecond);

} // namespace
