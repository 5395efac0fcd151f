/*
 * Keeps a picture as one row-major byte buffer, four bytes a pixel in the order r, g, b, a, and
 * draws into it with whole-pixel shapes. The shapes reach the buffer through set, directly or by
 * way of fillRect, so its bounds check clips them all. Drawing replaces pixels, alpha included,
 * and never blends, so later calls cover earlier ones.
 */
#include "tools/sample_game/lib/SampleCanvas.h"

#include <stdexcept>

#include "engine/platform/SGPNGWriter.h"

namespace kxsample {

SampleCanvas::SampleCanvas(int width, int height, Colour fill)
    : m_width(width)
    , m_height(height)
    , m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
{
    fillRect(0, 0, width, height, fill);
}

void SampleCanvas::set(int x, int y, Colour colour)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    // On a canvas 10 wide, (3, 2) is pixel 23 and starts at byte 92.
    std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

SampleCanvas::Colour SampleCanvas::get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return {0, 0, 0, 0};
    }
    const std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void SampleCanvas::fillRect(int x, int y, int w, int h, Colour colour)
{
    // A zero or negative width or height draws nothing.
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) {
            set(col, row, colour);
        }
    }
}

void SampleCanvas::fillCircle(int cx, int cy, int radius, Colour colour)
{
    // The centre pixel counts, so a circle spans 2 * radius + 1 pixels: radius 9 covers 19.
    for (int row = cy - radius; row <= cy + radius; ++row) {
        for (int col = cx - radius; col <= cx + radius; ++col) {
            const int dx = col - cx;
            const int dy = row - cy;
            if (dx * dx + dy * dy <= radius * radius) {
                set(col, row, colour);
            }
        }
    }
}

void SampleCanvas::verticalGradient(Colour top, Colour bottom)
{
    for (int row = 0; row < m_height; ++row) {
        // t runs from 0 in the first row to exactly 255 in the last, so both end colours appear
        // unmixed; three rows give 0, 127 and 255. A single row takes the top colour, which avoids
        // dividing by zero.
        const int t = m_height > 1 ? row * 255 / (m_height - 1) : 0;
        auto mix = [t](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>((a * (255 - t) + b * t) / 255);
        };
        fillRect(0, row, m_width, 1, {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), mix(top.a, bottom.a)});
    }
}

void SampleCanvas::outline(Colour colour)
{
    fillRect(0, 0, m_width, 1, colour);
    fillRect(0, m_height - 1, m_width, 1, colour);
    fillRect(0, 0, 1, m_height, colour);
    fillRect(m_width - 1, 0, 1, m_height, colour);
}

void SampleCanvas::blit(const SampleCanvas& source, int x, int y)
{
    // Transparent source pixels also overwrite what lies beneath them.
    for (int row = 0; row < source.height(); ++row) {
        for (int col = 0; col < source.width(); ++col) {
            set(x + col, y + row, source.get(col, row));
        }
    }
}

void SampleCanvas::writePng(const std::string& path) const
{
    if (!sg::SGPNGWriter::writeRGBA(path, m_pixels.data(), m_width, m_height, false)) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace kxsample
