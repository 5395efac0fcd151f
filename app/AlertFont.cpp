#include "app/AlertFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>

namespace kx {

// The fonts in fontconfig's order, each opened by FreeType when a character first needs it.
struct AlertFont::Fonts {
    struct Entry {
        std::string file;
        int index = 0;
        FcCharSet* characters = nullptr;
        FT_Face face = nullptr;
        bool unusable = false;
        int sizedAt = 0;
    };

    FT_Library library = nullptr;
    std::vector<Entry> entries;

    Fonts() {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        if (!FcInit()) {
            return;
        }
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        if (!pattern) {
            return;
        }
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Trimmed: a font that adds no character to those before it is left out.
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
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
            if (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour) {
                continue;
            }
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            Entry entry;
            entry.file = reinterpret_cast<const char*>(file);
            entry.index = index;
            entry.characters = FcCharSetCopy(characters);
            entries.push_back(std::move(entry));
        }
        FcFontSetDestroy(sorted);
    }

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

AlertFont::AlertFont() : m_fonts(std::make_unique<Fonts>()) {}

AlertFont::~AlertFont() = default;

AlertFont& AlertFont::shared() {
    static AlertFont font;
    return font;
}

std::size_t AlertFont::fontCount() const {
    return m_fonts->entries.size();
}

void AlertFont::setPixelSize(int pixels) {
    pixels = std::max(pixels, 1);
    if (pixels != m_pixelSize) {
        m_pixelSize = pixels;
        m_glyphs.clear();
    }
}

float AlertFont::ascender() const {
    if (FT_Face face = m_fonts->first(m_pixelSize)) {
        return static_cast<float>(face->size->metrics.ascender) / 64.0f;
    }
    return 0.8f * static_cast<float>(m_pixelSize);
}

float AlertFont::descender() const {
    if (FT_Face face = m_fonts->first(m_pixelSize)) {
        return -static_cast<float>(face->size->metrics.descender) / 64.0f;
    }
    return 0.2f * static_cast<float>(m_pixelSize);
}

const AlertFont::Glyph& AlertFont::glyph(char32_t code) {
    auto found = m_glyphs.find(code);
    if (found == m_glyphs.end()) {
        found = m_glyphs.emplace(code, makeGlyph(code)).first;
    }
    return found->second;
}

AlertFont::Glyph AlertFont::makeGlyph(char32_t code) {
    for (Fonts::Entry& entry : m_fonts->entries) {
        if (!FcCharSetHasChar(entry.characters, static_cast<FcChar32>(code))) {
            continue;
        }
        FT_Face face = m_fonts->face(entry, m_pixelSize);
        if (!face) {
            continue;
        }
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
        glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height));
        for (int y = 0; y < glyph.height; ++y) {
            const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            std::uint8_t* out =
                glyph.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.width);
            for (int x = 0; x < glyph.width; ++x) {
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                    out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                } else {
                    out[x] = row[x];
                }
            }
        }
        return glyph;
    }
    return box();
}

AlertFont::Glyph AlertFont::box() const {
    const float size = static_cast<float>(m_pixelSize);
    const int stroke = std::max(1, static_cast<int>(std::lround(size / 14.0f)));
    Glyph glyph;
    glyph.box = true;
    glyph.width = std::max(3 * stroke, static_cast<int>(std::lround(size * 0.5f)));
    glyph.height = std::max(4 * stroke, static_cast<int>(std::lround(size * 0.7f)));
    glyph.left = std::max(1, static_cast<int>(std::lround(size * 0.08f)));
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
