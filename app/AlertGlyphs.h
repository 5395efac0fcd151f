#pragma once

namespace sg {
class SGImage;
}

namespace kx {

// Glyph grid of the alert panel's text, drawn at run time: the printable ASCII characters ' ' to '~'
// as 5 x 8 dot patterns (the eighth row for descenders), each dot kAlertGlyphDot pixels square, in
// cells of kAlertGlyphWidth x kAlertGlyphHeight pixels, kAlertGlyphColumns cells to a row, white on
// transparent.
constexpr int kAlertGlyphDot = 3;
constexpr int kAlertGlyphWidth = 6 * kAlertGlyphDot;
constexpr int kAlertGlyphHeight = 10 * kAlertGlyphDot;
constexpr char kAlertFirstGlyph = ' ';
constexpr char kAlertLastGlyph = '~';
constexpr int kAlertGlyphColumns = 16;

// A new image (autoreleased) of the grid, or null when it cannot be made.
sg::SGImage* createAlertGlyphImage();

} // namespace kx
