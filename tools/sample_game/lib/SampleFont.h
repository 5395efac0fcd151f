#pragma once

#include <string>

#include "tools/sample_game/lib/SampleCanvas.h"

namespace kxsample {

// Renders printable ASCII of a TrueType font through FreeType into one page picture and writes it
// as a text ".fnt" bitmap font beside its page ("<name>.fnt" and "<name>.png" in the folder).
class SampleFont {
public:
    // Throws std::runtime_error when the font cannot be read or the files cannot be written.
    static void write(const std::string& ttfPath, int pixelSize, const std::string& folder,
                      const std::string& name);
    // Draws one line of text in white over the canvas, centred on (cx, cy) as a centred label of the
    // font written by write() stands on its place. Throws std::runtime_error when the font cannot be read.
    static void draw(SampleCanvas& canvas, const std::string& ttfPath, int pixelSize, const std::string& text, int cx,
                     int cy);
};

} // namespace kxsample
