/*
 * Paints the strip in memory from a table of dot patterns and hands the bytes to a new SGImage.
 * The buffer starts as transparent zeros, and only dots set in a pattern are written, as blocks of
 * opaque white. Cells follow character order, so a character's cell starts at 12 times its
 * distance from '.': '0' is glyph 2 and starts at x = 24.
 */
#include "engine/director/StatisticsGlyphs.h"

#include <cstdint>
#include <vector>

#include "engine/textures/SGImage.h"

namespace sg {

namespace {

// 5 x 7 dot patterns, one row per byte (bit 4 = leftmost column), from '.' on.
constexpr std::uint8_t kPatterns[kStatisticsGlyphCount][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, // .
    {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}, // /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
};

// Each dot becomes 2 x 3 pixels; the 10 x 21 glyph sits 1 pixel from the left, 5 from the top.
constexpr int kDotWidth = 2;
constexpr int kDotHeight = 3;
constexpr int kLeft = 1;
constexpr int kTop = 5;

} // namespace

SGImage* createStatisticsGlyphImage() {
    const int width = kStatisticsGlyphWidth * kStatisticsGlyphCount;
    const int height = kStatisticsGlyphHeight;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (int glyph = 0; glyph < kStatisticsGlyphCount; ++glyph) {
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                // The mask moves from bit 4 down to bit 0 as the column rises, so 0x11 sets
                // columns 0 and 4.
                if ((kPatterns[glyph][row] & (0x10 >> column)) == 0) {
                    continue;
                }
                for (int dy = 0; dy < kDotHeight; ++dy) {
                    for (int dx = 0; dx < kDotWidth; ++dx) {
                        const int x = glyph * kStatisticsGlyphWidth + kLeft + column * kDotWidth + dx;
                        const int y = kTop + row * kDotHeight + dy;
                        // For glyph 2, row 0, column 1, the first pixel is x = 24 + 1 + 2 = 27, y
                        // = 5, at byte (5 x 144 + 27) x 4 = 2988.
                        std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                        p[0] = p[1] = p[2] = p[3] = 255;
                    }
                }
            }
        }
    }
    auto* image = new SGImage();
    if (!image->initWithImageData(pixels.data(), static_cast<long>(pixels.size()), kFmtRawData, width, height)) {
        // Drops the reference made by new, so a failure leaves the caller nothing to free.
        image->release();
        return nullptr;
    }
    image->autorelease();
    return image;
}

} // namespace sg
