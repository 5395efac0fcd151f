#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kx {

// The alert panel's font: the installed fonts as fontconfig orders them for the sans-serif family
// (the first one, then the fallbacks desktop programs use for a character it lacks), rasterised
// antialiased by FreeType at one pixel size. A character that no installed font has is a hollow
// box. Glyphs are kept until the size changes. Fonts are looked up once, at the first use. Main
// thread only.
class AlertFont {
public:
    // One character at the current size: its coverage (0 to 255), `width` x `height` bytes, rows
    // from the top; its top-left corner `left` pixels right of the pen and `top` pixels above the
    // baseline; the pen then moves `advance` pixels.
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        float advance = 0.0f;
        bool box = false;
        std::vector<std::uint8_t> coverage;
    };

    AlertFont();
    ~AlertFont();
    AlertFont(const AlertFont&) = delete;
    AlertFont& operator=(const AlertFont&) = delete;

    // The process's font, made at the first call.
    static AlertFont& shared();

    // The size of the em in pixels (at least 1); a new size drops the glyphs kept.
    void setPixelSize(int pixels);
    int pixelSize() const { return m_pixelSize; }
    // Distances of the first font's ascent above and descent below the baseline, in pixels.
    float ascender() const;
    float descender() const;
    float advance(char32_t code) { return glyph(code).advance; }
    const Glyph& glyph(char32_t code);
    // The number of installed fonts found (0: every character is a box).
    std::size_t fontCount() const;

private:
    struct Fonts;

    Glyph makeGlyph(char32_t code);
    Glyph box() const;

    std::unique_ptr<Fonts> m_fonts;
    int m_pixelSize = 16;
    std::unordered_map<char32_t, Glyph> m_glyphs;
};

} // namespace kx
