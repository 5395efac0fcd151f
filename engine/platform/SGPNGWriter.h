#pragma once

#include <cstdint>
#include <string>

namespace sg {

// Writes RGBA8888 pixels as a PNG file through libpng. The picture is encoded in memory and
// written to a temporary file in the destination's folder that is then renamed over the
// destination, so a failed write leaves any earlier file at that path whole.
class SGPNGWriter {
public:
    // Writes width x height RGBA pixels (rows packed, 4 bytes per pixel). Rows given bottom-up, as
    // GL reads them, are flipped so the file is top-down. False on a bad size or a write failure;
    // error (when given) then receives the reason. Prints nothing.
    static bool writeRGBA(const std::string& path, const std::uint8_t* pixels, int width,
                          int height, bool bottomUp, std::string* error = nullptr);
    // Reads the width x height rectangle at the origin of the current framebuffer and writes it.
    static bool writeFramebuffer(const std::string& path, int width, int height,
                                 std::string* error = nullptr);
};

}  // namespace sg
