/*
 * Rasterises glyphs through FreeType, either straight onto a canvas or packed into a 256 x 256
 * page with a text table describing it. Both paths open the face into a local holder that frees it
 * on return or throw, then take the ascender and line height from the face at the requested pixel
 * size. They place a glyph's top row by the same formula, ascender minus bitmap_top, so drawn text
 * and the written table agree vertically.
 */
#include "tools/sample_game/lib/SampleFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/sample_game/lib/SampleCanvas.h"

namespace kxsample {

namespace {

// Releases the FreeType library and face on every path out.
struct FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first because closing the library also destroys its faces. Either handle may
    // still be null when open() threw part-way.
    ~FreeType()
    {
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

// Fills a holder owned by the caller, so a library opened before the face failed is still released
// when this throws.
void open(FreeType& ft, const std::string& ttfPath, int pixelSize)
{
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, ttfPath.c_str(), 0, &ft.face) != 0) {
        throw std::runtime_error("cannot read font " + ttfPath);
    }
    FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(pixelSize));
}

} // namespace

void SampleFont::draw(SampleCanvas& canvas, const std::string& ttfPath, int pixelSize, const std::string& text, int cx,
                      int cy)
{
    FreeType ft;
    open(ft, ttfPath, pixelSize);
    // FreeType metrics are in 1/64 pixel; the shift drops the fraction, so 832 becomes 13.
    const int ascender = static_cast<int>(ft.face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(ft.face->size->metrics.height >> 6);
    int width = 0;
    for (const char c : text) {
        // Without the cast, a signed char above 127 would turn into a huge character code. Each
        // byte is looked up as one code, so multi-byte UTF-8 is not decoded.
        if (FT_Load_Char(ft.face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) == 0) {
            width += static_cast<int>(ft.face->glyph->advance.x >> 6);
        }
    }
    int penX = cx - width / 2;
    const int top = cy - lineHeight / 2;
    for (const char c : text) {
        if (FT_Load_Char(ft.face, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot glyph = ft.face->glyph;
        for (int row = 0; row < static_cast<int>(glyph->bitmap.rows); ++row) {
            for (int col = 0; col < static_cast<int>(glyph->bitmap.width); ++col) {
                const int a = glyph->bitmap.buffer[row * glyph->bitmap.pitch + col];
                const int x = penX + glyph->bitmap_left + col;
                const int y = top + ascender - glyph->bitmap_top + row;
                const SampleCanvas::Colour under = canvas.get(x, y);
                const auto over = [a](int channel) {
                    // Blends white by coverage: a = 128 over a channel of 100 gives (32640 +
                    // 12700) / 255 = 177.
                    return static_cast<std::uint8_t>((255 * a + channel * (255 - a)) / 255);
                };
                canvas.set(x, y, {over(under.r), over(under.g), over(under.b), over(under.a)});
            }
        }
        penX += static_cast<int>(glyph->advance.x >> 6);
    }
}

void SampleFont::write(const std::string& ttfPath, int pixelSize, const std::string& folder, const std::string& name)
{
    FreeType ft;
    open(ft, ttfPath, pixelSize);
    const int ascender = static_cast<int>(ft.face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(ft.face->size->metrics.height >> 6);

    const int pageSize = 256;
    SampleCanvas page(pageSize, pageSize);
    // Records are buffered because the count, known only after the loop, precedes them in the
    // file.
    std::ostringstream chars;
    int count = 0;
    int penX = 1;
    int penY = 1;
    int rowHeight = 0;
    for (unsigned code = 32; code < 127; ++code) {
        if (FT_Load_Char(ft.face, code, FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot glyph = ft.face->glyph;
        const int w = static_cast<int>(glyph->bitmap.width);
        const int h = static_cast<int>(glyph->bitmap.rows);
        // Glyphs fill rows left to right with a one-pixel gap. At penX 235 a 20-wide glyph just
        // fits (256); at 236 it starts a new row below the tallest glyph of this one.
        if (penX + w + 1 > pageSize) {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        if (penY + h + 1 > pageSize) {
            throw std::runtime_error("font page too small");
        }
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                const std::uint8_t alpha = glyph->bitmap.buffer[row * glyph->bitmap.pitch + col];
                page.set(penX + col, penY + row, {255, 255, 255, alpha});
            }
        }
        chars << "char id=" << code << " x=" << penX << " y=" << penY << " width=" << w << " height=" << h
              << " xoffset=" << glyph->bitmap_left << " yoffset=" << (ascender - glyph->bitmap_top)
              << " xadvance=" << (glyph->advance.x >> 6) << " page=0 chnl=15\n";
        ++count;
        penX += w + 1;
        rowHeight = std::max(rowHeight, h);
    }

    page.writePng(folder + "/" + name + ".png");
    std::ofstream fnt(folder + "/" + name + ".fnt", std::ios::binary | std::ios::trunc);
    fnt << "info face=\"" << ft.face->family_name << "\" size=" << pixelSize
        << " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n"
        << "common lineHeight=" << lineHeight << " base=" << ascender << " scaleW=" << pageSize << " scaleH=" << pageSize
        << " pages=1 packed=0\n"
        << "page id=0 file=\"" << name << ".png\"\n"
        << "chars count=" << count << "\n"
        << chars.str();
    // A failed open also leaves the stream in a failed state, so it is caught here.
    if (!fnt) {
        throw std::runtime_error("cannot write font " + name);
    }
}

} // namespace kxsample
