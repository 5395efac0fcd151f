#pragma once

#include <string>

namespace kx {

// One screenshot asked for on the command line: the drawn frame to capture (counted from 1) and
// the PNG file to write it to.
struct ScreenshotRequest {
    int frame = 0;
    std::string path;
};

} // namespace kx
