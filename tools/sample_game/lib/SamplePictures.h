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
// The design's sky gradient in the middle third, with its top and bottom colours above and below.
SampleCanvas sky();
// The same sky 16 pixels wide, with its plain top and bottom each that many rows tall.
SampleCanvas tallSky(int plainRows);
SampleCanvas soft(int size);
void writeText(const std::string& path, const std::string& text);
std::string atlasPlist(const std::string& frame, int w, int h, const std::string& texture);

} // namespace kxsample
