#pragma once

namespace sg {

class SGImage;

// Glyph strip of the director's statistics labels, drawn at run time: the characters '.', '/' and
// '0' to '9', each 12 x 32 pixels, white on transparent, in one 144 x 32 RGBA image.
constexpr int kStatisticsGlyphWidth = 12;
constexpr int kStatisticsGlyphHeight = 32;
constexpr char kStatisticsFirstGlyph = '.';
constexpr int kStatisticsGlyphCount = 12;

// A new image (autoreleased) of the strip, or null when it cannot be made.
SGImage* createStatisticsGlyphImage();

} // namespace sg
