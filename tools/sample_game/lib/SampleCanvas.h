#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxsample {

// An RGBA8888 picture drawn in code (origin top left) and written as PNG.
class SampleCanvas {
public:
    struct Colour {
        std::uint8_t r, g, b, a;
    };

    SampleCanvas(int width, int height, Colour fill = {0, 0, 0, 0});

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Pixels outside the canvas are ignored.
    void set(int x, int y, Colour colour);
    Colour get(int x, int y) const;
    void fillRect(int x, int y, int w, int h, Colour colour);
    void fillCircle(int cx, int cy, int radius, Colour colour);
    // Vertical gradient from top to bottom over the whole canvas.
    void verticalGradient(Colour top, Colour bottom);
    // A one-pixel frame just inside the edge.
    void outline(Colour colour);
    // Copies another canvas in at (x, y), replacing pixels.
    void blit(const SampleCanvas& source, int x, int y);

    // Writes the file; throws std::runtime_error when it cannot.
    void writePng(const std::string& path) const;
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace kxsample
