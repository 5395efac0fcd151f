#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kx {

// The alert panel's font: the installed fonts as fontconfig orders them for the sans-serif family
// (the first one, then the fallbacks desktop programs use for a character it lacks), rasterised
// antialiased by FreeType at one pixel size; then the built-in ASCII face (AlertFontFace) for a
// character none of them has, which is all of them when no font is found. Any other character is a
// hollow box. The fonts are looked up on a thread of their own from construction on; the first use
// waits for that lookup and, when it found no font, logs the cause once. Glyphs are kept in a
// bounded cache: the oldest are dropped past kCacheBytes, and the box is kept once. Main thread
// only, apart from the lookup.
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

    // About the most the glyphs kept take, their bookkeeping and the box included (one glyph larger
    // than half of it is still kept while it is the newest). Glyphs drawn ahead enter the cache as
    // any other glyph does.
    static constexpr std::size_t kCacheBytes = 2u << 20;

    // The fonts the process's fontconfig configuration finds.
    AlertFont();
    // The fonts the fontconfig configuration in that file finds.
    explicit AlertFont(const std::string& configFile);
    ~AlertFont();
    AlertFont(const AlertFont&) = delete;
    AlertFont& operator=(const AlertFont&) = delete;

    // The process's font, made at the first call: the shell calls it when the game starts loading,
    // so that the lookup is done before the first alert.
    static AlertFont& shared();

    // Has the printable ASCII and "…" drawn at that size on the lookup's thread (letters, digits and
    // the space first, as many as fill half the cache's bound), taken as the kept glyphs when the
    // font is first at that size; nothing once the font was used.
    void prepare(int pixels);

    // The size of the em in pixels (at least 1); a new size drops the glyphs kept.
    void setPixelSize(int pixels);
    int pixelSize() const { return m_pixelSize; }
    // Distances of the first font's ascent above and descent below the baseline, in pixels.
    float ascender();
    float descender();
    float advance(char32_t code) { return glyph(code).advance; }
    // Valid until the next call of glyph or setPixelSize.
    const Glyph& glyph(char32_t code);
    // The number of installed fonts found (0: the built-in face and boxes only).
    std::size_t fontCount();
    // What the glyphs kept take now, the box included.
    std::size_t cachedBytes() const { return m_recentBytes + m_olderBytes + m_box.coverage.size(); }
    std::size_t cachedGlyphs() const { return m_recent.size() + m_older.size(); }

private:
    struct Fonts;

    static std::future<std::unique_ptr<Fonts>> startLookup(const std::function<std::unique_ptr<Fonts>()>& lookup);
    Fonts& fonts();
    // Takes the glyphs drawn ahead as the cache when they are of the current size and nothing is kept.
    void takeReady();
    static Glyph makeGlyph(Fonts& fonts, char32_t code, int pixels);
    static Glyph builtIn(const std::uint8_t* rows, int pixels);
    Glyph box() const;
    const Glyph& keep(char32_t code, Glyph glyph);

    std::future<std::unique_ptr<Fonts>> m_lookup;
    std::unique_ptr<Fonts> m_fonts;
    int m_pixelSize = 16;
    // Two generations: a glyph used again moves to the recent one; when that is full it becomes
    // the older one and the older one is dropped. A missing character keeps an entry without
    // coverage that stands for m_box.
    std::unordered_map<char32_t, Glyph> m_recent;
    std::unordered_map<char32_t, Glyph> m_older;
    std::size_t m_recentBytes = 0;
    std::size_t m_olderBytes = 0;
    Glyph m_box;
};

} // namespace kx
