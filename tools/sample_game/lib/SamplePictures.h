#pragma once

#include <string>

#include "tools/sample_game/lib/SampleCanvas.h"

namespace kxsample {

// Pictures of the sample game drawn in code, and the small text files beside them.
SampleCanvas block(int w, int h, SampleCanvas::Colour fill, SampleCanvas::Colour edge);
SampleCanvas runner(SampleCanvas::Colour body, int step);
SampleCanvas coin();
SampleCanvas enemy();
SampleCanvas button(SampleCanvas::Colour fill);
// The same with the text centred on it in the sample's font, pixels high: the picture of a button that
// carries its text, so that the text hides with it.
SampleCanvas button(SampleCanvas::Colour fill, const std::string& text, int pixels);
// The design's sky gradient in the middle third, with its top and bottom colours above and below.
SampleCanvas sky();
// The same sky 16 pixels wide, its gradient gradientRows tall between a plain top and bottom each
// plainRows tall; shown stretched, so that it stays small enough for any GPU's textures.
SampleCanvas tallSky(int plainRows, int gradientRows);
// A white disc size x size, opaque in its middle and fading to clear on the picture's whole border.
SampleCanvas soft(int size);
void writeText(const std::string& path, const std::string& text);
std::string atlasPlist(const std::string& frame, int w, int h, const std::string& texture);

} // namespace kxsample
