/*
 * Turns characters into coverage bitmaps: a background task lists the fonts through fontconfig,
 * and fonts() takes its result over at the first use. glyph searches the recent generation, then
 * the older one, then draws with makeGlyph; what it moves or draws passes through keep, which
 * holds the byte bound. prepare chains a drawing step onto the lookup, so it has an effect only
 * before that first use. The FreeType objects belong to the task until its future is taken and to
 * the calling thread afterwards, which is why they need no lock.
 */
#include "app/AlertFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "app/AlertFontFace.h"
#include "app/AlertText.h"
#include "description/store/PlayerLog.h"

namespace kx {

// The fonts in fontconfig's order, each opened by FreeType when a character first needs it.
struct AlertFont::Fonts {
    // One font of the sorted list. characters is a reference of its own, given back in ~Fonts;
    // sizedAt is the pixel size last set on the face, 0 before the first.
    struct Entry {
        std::string file;
        int index = 0;
        FcCharSet* characters = nullptr;
        FT_Face face = nullptr;
        // Set when the file would not open, so that it is not tried again for each character.
        bool unusable = false;
        int sizedAt = 0;
    };

    FT_Library library = nullptr;
    std::vector<Entry> entries;

    // Why no font was found; empty when some were.
    std::string problem;
    // Glyphs drawn ahead at readyPixels, for the font to take over as they are.
    std::unordered_map<char32_t, Glyph> ready;
    // Counted as keep counts: kEntryBytes plus the coverage of each glyph.
    std::size_t readyBytes = 0;
    int readyPixels = 0;

    // configFile: a fontconfig configuration to use instead of the process's; null for that one.
    explicit Fonts(const std::string* configFile) {
        // On failure entries stays empty, so makeGlyph goes straight to the built-in face.
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            problem = "FreeType could not start";
            return;
        }
        // Null also means the current configuration to the fontconfig calls in find.
        FcConfig* config = nullptr;
        if (configFile) {
            config = FcConfigCreate();
            if (!config || !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(configFile->c_str()),
                                                 FcTrue) ||
                !FcConfigBuildFonts(config)) {
                problem = "fontconfig could not read " + *configFile;
            }
        } else if (!FcInit()) {
            problem = "fontconfig could not start";
        }
        if (problem.empty()) {
            find(config);
            if (entries.empty()) {
                problem = "fontconfig found no scalable font for sans-serif";
            }
        }
        // The entries outlive the configuration, since find copied each path and took its own
        // reference to each character set.
        if (config) {
            FcConfigDestroy(config);
        }
    }

    void find(FcConfig* config) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        if (!pattern) {
            return;
        }
        // FcFontSort expects a pattern that has been through both substitutions: the
        // configuration's rules first, then defaults for what they left open.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Trimmed: a font that adds no character to those before it is left out.
        FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
        if (!sorted) {
            return;
        }
        for (int i = 0; i < sorted->nfont; ++i) {
            FcPattern* font = sorted->fonts[i];
            FcChar8* file = nullptr;
            FcCharSet* characters = nullptr;
            FcBool scalable = FcFalse;
            FcBool colour = FcFalse;
            int index = 0;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
                FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch) {
                continue;
            }
            // Bitmap fonts have no size of ours; colour fonts no coverage to draw.
            if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) {
                continue;
            }
            // A font that does not state the property passes, here as in the test for scalable
            // fonts.
            if (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour) {
                continue;
            }
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            Entry entry;
            // The path and the character set belong to the pattern, which goes with the font set
            // below; both are therefore copied or referenced here.
            entry.file = reinterpret_cast<const char*>(file);
            entry.index = index;
            entry.characters = FcCharSetCopy(characters);
            entries.push_back(std::move(entry));
        }
        FcFontSetDestroy(sorted);
    }

    // The faces go before the library: FT_Done_FreeType discards the faces still open, and an
    // FT_Done_Face after it would work on freed memory.
    ~Fonts() {
        for (Entry& entry : entries) {
            if (entry.face) {
                FT_Done_Face(entry.face);
            }
            FcCharSetDestroy(entry.characters);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }

    // The entry's face at the pixel size; null when it cannot be opened or sized.
    FT_Face face(Entry& entry, int pixels) {
        if (entry.unusable || !library) {
            return nullptr;
        }
        if (!entry.face && FT_New_Face(library, entry.file.c_str(), entry.index, &entry.face) != 0) {
            entry.face = nullptr;
            entry.unusable = true;
            return nullptr;
        }
        // Sizing is skipped when the face already has the size. A size that fails leaves sizedAt
        // alone and is tried again at the next call, whereas a failed opening is final.
        if (entry.sizedAt != pixels) {
            if (FT_Set_Pixel_Sizes(entry.face, 0, static_cast<FT_UInt>(pixels)) != 0) {
                return nullptr;
            }
            entry.sizedAt = pixels;
        }
        return entry.face;
    }

    // The first font that opens at the size: the one whose metrics the lines follow.
    FT_Face first(int pixels) {
        for (Entry& entry : entries) {
            if (FT_Face found = face(entry, pixels)) {
                return found;
            }
        }
        return nullptr;
    }
};

namespace {

// What one glyph kept costs besides its coverage: the map's node and the record.
constexpr std::size_t kEntryBytes = 96;

} // namespace

// A lookup that cannot get a thread runs at the first use instead.
std::future<std::unique_ptr<AlertFont::Fonts>> AlertFont::startLookup(
    const std::function<std::unique_ptr<Fonts>()>& lookup) {
    try {
        return std::async(std::launch::async, lookup);
    } catch (const std::system_error&) {
        // Runs inside the first get or wait, on the thread that calls it; the wait in the
        // destructor therefore also runs a lookup nobody has used.
        return std::async(std::launch::deferred, lookup);
    }
}

AlertFont::AlertFont() : m_lookup(startLookup([] { return std::make_unique<Fonts>(nullptr); })) {}

// The path is captured by value, because the lookup may read it after the constructor has
// returned.
AlertFont::AlertFont(const std::string& configFile)
    : m_lookup(startLookup([configFile] { return std::make_unique<Fonts>(&configFile); })) {}

AlertFont::~AlertFont() {
    // The future is invalid once fonts() took its result. Until then the lookup is allowed to
    // finish, so that its thread does not outlive the font.
    if (m_lookup.valid()) {
        m_lookup.wait();
    }
}

AlertFont& AlertFont::shared() {
    static AlertFont font;
    return font;
}

AlertFont::Fonts& AlertFont::fonts() {
    if (!m_fonts) {
        // Blocks until the task is done and leaves m_lookup invalid. m_fonts has to be set before
        // takeReady, which reads it.
        m_fonts = m_lookup.get();
        if (!m_fonts->problem.empty()) {
            playerLog("alert font: %s; the panel's text uses the built-in ASCII face", m_fonts->problem.c_str());
        }
        takeReady();
    }
    return *m_fonts;
}

void AlertFont::takeReady() {
    // Glyphs of another size stay in ready: drawn ahead at 24 while the font is at 16, they wait
    // for setPixelSize(24). With anything already kept they are left too, as the cache may hold
    // the same characters.
    if (m_fonts->ready.empty() || m_fonts->readyPixels != m_pixelSize || !m_recent.empty() || !m_older.empty()) {
        return;
    }
    // Through keep, as every other glyph: the bound holds whatever was drawn ahead.
    std::unordered_map<char32_t, Glyph> ready;
    // Swapped out first, so the glyphs are offered once and their coverage can be moved instead of
    // copied.
    ready.swap(m_fonts->ready);
    m_fonts->readyBytes = 0;
    for (auto& [code, glyph] : ready) {
        keep(code, std::move(glyph));
    }
}

void AlertFont::prepare(int pixels) {
    if (m_fonts || !m_lookup.valid()) {
        return;
    }
    pixels = std::max(pixels, 1);
    // std::function needs a copyable callable and a future can only be moved, so the lambda holds
    // it through a shared pointer.
    auto lookup = std::make_shared<std::future<std::unique_ptr<Fonts>>>(std::move(m_lookup));
    m_lookup = startLookup([lookup, pixels] {
        // Waits for the first lookup, or runs it here if it was deferred, so the drawing below has
        // the complete font list.
        std::unique_ptr<Fonts> found = lookup->get();
        // Letters, digits and the space first, then the rest; "…" stands in for DEL. What is drawn
        // ahead fills at most one of the cache's two generations: at a large size the glyphs that do
        // not fit are left to be drawn when used.
        for (int pass = 0; pass < 2; ++pass) {
            for (char32_t code = 0x20; code <= 0x7F; ++code) {
                const bool common = code == ' ' || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                                   (code >= 'a' && code <= 'z');
                if (common != (pass == 0)) {
                    continue;
                }
                const char32_t drawn = code == 0x7F ? AlertText::kEllipsis : code;
                // makeGlyph is static and gets the fonts and the size as arguments, so this thread
                // reads no member that the main thread may be changing.
                Glyph glyph = makeGlyph(*found, drawn, pixels);
                const std::size_t cost = kEntryBytes + glyph.coverage.size();
                // The built-in face has them all; a box would stand for the shared one.
                if (!glyph.box && found->readyBytes + cost <= kCacheBytes / 2) {
                    found->readyBytes += cost;
                    found->ready.emplace(drawn, std::move(glyph));
                }
            }
        }
        found->readyPixels = pixels;
        return found;
    });
}

std::size_t AlertFont::fontCount() {
    return fonts().entries.size();
}

void AlertFont::setPixelSize(int pixels) {
    pixels = std::max(pixels, 1);
    if (pixels != m_pixelSize) {
        m_pixelSize = pixels;
        m_recent.clear();
        m_older.clear();
        m_recentBytes = 0;
        m_olderBytes = 0;
        // The empty coverage makes keep draw the box again at the new size.
        m_box = Glyph();
        // Before the first use there is nothing to take, and calling fonts() here would wait for
        // the lookup; fonts() itself takes the glyphs later.
        if (m_fonts) {
            takeReady();
        }
    }
}

float AlertFont::ascender() {
    if (FT_Face face = fonts().first(m_pixelSize)) {
        // FreeType gives metrics in 64ths of a pixel: 1216 is 19 pixels.
        return static_cast<float>(face->size->metrics.ascender) / 64.0f;
    }
    // With no usable font the em is split 0.8 above and 0.2 below the baseline: 16 and 4 pixels at
    // size 20.
    return 0.8f * static_cast<float>(m_pixelSize);
}

float AlertFont::descender() {
    if (FT_Face face = fonts().first(m_pixelSize)) {
        // FreeType's descender is negative below the baseline; the sign is turned to give a
        // distance.
        return -static_cast<float>(face->size->metrics.descender) / 64.0f;
    }
    return 0.2f * static_cast<float>(m_pixelSize);
}

const AlertFont::Glyph& AlertFont::glyph(char32_t code) {
    // Comes before the search, because the first call may fill the cache with the glyphs drawn
    // ahead, and makeGlyph below needs m_fonts set.
    fonts();
    auto found = m_recent.find(code);
    if (found == m_recent.end()) {
        auto older = m_older.find(code);
        if (older != m_older.end()) {
            // Taken out of the older generation, bytes and all, before keep runs, since keep may
            // replace that whole generation.
            Glyph moved = std::move(older->second);
            m_olderBytes -= kEntryBytes + moved.coverage.size();
            m_older.erase(older);
            return keep(code, std::move(moved));
        }
        return keep(code, makeGlyph(*m_fonts, code, m_pixelSize));
    }
    return found->second.box ? m_box : found->second;
}

const AlertFont::Glyph& AlertFont::keep(char32_t code, Glyph glyph) {
    // A missing character keeps only an empty record, so many of them cost kEntryBytes each while
    // a single box is drawn for the size.
    if (glyph.box) {
        if (m_box.coverage.empty()) {
            m_box = box();
        }
        glyph = Glyph();
        glyph.box = true;
    }
    // The box's coverage counts against the recent generation's half, so that both generations and
    // the box together stay within kCacheBytes (the older generation was filled to at most half).
    const std::size_t cost = kEntryBytes + glyph.coverage.size();
    // The min keeps the unsigned subtraction from wrapping when the box alone exceeds half. At
    // size 20 the box is 10 x 14, so 140 bytes come off 1048576.
    const std::size_t half = kCacheBytes / 2 - std::min(m_box.coverage.size(), kCacheBytes / 2);
    // An empty generation takes a glyph of whatever size, otherwise an oversized one could not be
    // stored. After the swap, clear drops what had been the older generation.
    if (!m_recent.empty() && m_recentBytes + cost > half) {
        m_older.swap(m_recent);
        m_recent.clear();
        m_olderBytes = m_recentBytes;
        m_recentBytes = 0;
    }
    // try_emplace leaves an existing entry as it is, so bytes are added only for a new one.
    const auto [kept, added] = m_recent.try_emplace(code, std::move(glyph));
    if (added) {
        m_recentBytes += cost;
    }
    return kept->second.box ? m_box : kept->second;
}

AlertFont::Glyph AlertFont::makeGlyph(Fonts& found, char32_t code, int pixels) {
    for (Fonts::Entry& entry : found.entries) {
        // The character set is asked first, so a font file is opened only when it lists the
        // character.
        if (!FcCharSetHasChar(entry.characters, static_cast<FcChar32>(code))) {
            continue;
        }
        FT_Face face = found.face(entry, pixels);
        if (!face) {
            continue;
        }
        // Index 0 is the font's own missing-glyph shape. It and a failed load or rendering pass
        // the character on to the next font.
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph glyph;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
        // A blank such as the space has no bitmap: its coverage is empty and only the advance
        // counts.
        glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height));
        for (int y = 0; y < glyph.height; ++y) {
            // pitch is the signed byte step from row to row, padding included, so rows are copied
            // singly into a buffer without padding.
            const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            std::uint8_t* out =
                glyph.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.width);
            for (int x = 0; x < glyph.width; ++x) {
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // One bit a pixel, the highest bit leftmost: x = 10 reads byte 1 with mask
                    // 0x20.
                    out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                } else {
                    out[x] = row[x];
                }
            }
        }
        return glyph;
    }
    if (const std::uint8_t* rows = AlertFontFace::rows(code)) {
        return builtIn(rows, pixels);
    }
    Glyph missing;
    missing.box = true;
    return missing;
}

AlertFont::Glyph AlertFont::builtIn(const std::uint8_t* rows, int pixels) {
    // A cell of a tenth of the em, whole pixels when that is near: crisp at the usual sizes.
    float cell = static_cast<float>(pixels) / 10.0f;
    // Size 22 gives 2.2 and becomes 2, while 24 stays at 2.4. The lower limit keeps sizes 1 and 2
    // (0.1 and 0.2) from rounding to a cell of 0, by which the sampling divides.
    if (std::fabs(cell - std::round(cell)) < 0.25f && cell >= 0.75f) {
        cell = std::round(cell);
    }
    Glyph glyph;
    // The pen moves six columns for five drawn; half of the spare one goes to the left.
    glyph.left = static_cast<int>(std::lround(cell / 2.0f));
    // The 0.01 keeps a product just above a whole number through float error from gaining a pixel.
    // At size 24 the top is 17 (from 16.8), the width 12 and the height 22.
    glyph.top = static_cast<int>(std::ceil(cell * AlertFontFace::kAscentRows - 0.01f));
    glyph.width = static_cast<int>(std::ceil(cell * AlertFontFace::kColumns - 0.01f));
    const int descent = AlertFontFace::kRows - AlertFontFace::kAscentRows;
    glyph.height = glyph.top + static_cast<int>(std::ceil(cell * descent - 0.01f));
    glyph.advance = cell * AlertFontFace::kAdvanceColumns;
    glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height), 0);
    // Each pixel covered in 4 x 4 samples.
    constexpr int kSamples = 4;
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            int covered = 0;
            for (int j = 0; j < kSamples; ++j) {
                // Distance below the cells' top, in cells.
                const float down = (static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / kSamples -
                                    (static_cast<float>(glyph.top) - cell * AlertFontFace::kAscentRows)) / cell;
                // The top was rounded up, so the first samples may lie above the cells: at size 24
                // they start 0.2 pixels down, and the sample at 0.125 falls in row -1 and is
                // skipped.
                const int row = static_cast<int>(std::floor(down));
                if (row < 0 || row >= AlertFontFace::kRows) {
                    continue;
                }
                for (int i = 0; i < kSamples; ++i) {
                    const int column = static_cast<int>(
                        std::floor((static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / kSamples) / cell));
                    // The column test comes first, since a column past the last would make the
                    // shift count negative.
                    if (column < AlertFontFace::kColumns && (rows[row] >> (AlertFontFace::kColumns - 1 - column)) & 1) {
                        ++covered;
                    }
                }
            }
            // Scales 16 samples to 255: all covered give 255, half of them 127.
            glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)] =
                static_cast<std::uint8_t>(covered * 255 / (kSamples * kSamples));
        }
    }
    return glyph;
}

AlertFont::Glyph AlertFont::box() const {
    const float size = static_cast<float>(m_pixelSize);
    // At size 20 the stroke is 1, the box 10 x 14 and the advance 14. The minimums of 3 and 4
    // strokes below keep it hollow even at size 1.
    const int stroke = std::max(1, static_cast<int>(std::lround(size / 14.0f)));
    Glyph glyph;
    glyph.box = true;
    glyph.width = std::max(3 * stroke, static_cast<int>(std::lround(size * 0.5f)));
    glyph.height = std::max(4 * stroke, static_cast<int>(std::lround(size * 0.7f)));
    glyph.left = std::max(1, static_cast<int>(std::lround(size * 0.08f)));
    // Stands on the baseline.
    glyph.top = glyph.height;
    glyph.advance = static_cast<float>(glyph.width + 2 * glyph.left);
    glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height), 0);
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            const bool edge = x < stroke || y < stroke || x >= glyph.width - stroke || y >= glyph.height - stroke;
            glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)] = edge ? 255 : 0;
        }
    }
    return glyph;
}

} // namespace kx
