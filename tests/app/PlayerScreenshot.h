#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/image/SGPNGImageDecoder.h"
#include "tests/app/PlayerRun.h"

namespace kxtest {

// A pixel's colour, 0 to 255 a channel.
struct Rgb {
    int r;
    int g;
    int b;
};

// Every channel within the tolerance; no message, so whole-screen scans stay cheap.
inline bool sameColour(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Every channel within the tolerance; a failure names both colours.
inline ::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance = 3) {
    if (sameColour(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// A screenshot the player wrote, read back; pixels are counted from the top left.
class Screenshot {
public:
    // ok() only when the file decodes and, with a width and height given, has that size.
    explicit Screenshot(const std::string& path, unsigned width = 0u, unsigned height = 0u) {
        const std::string png = readWholeFile(path);
        sg::SGPNGImageDecoder decoder;
        m_ok = !png.empty() &&
               decoder.decode(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), m_image) &&
               m_image.pixels.size() == static_cast<std::size_t>(m_image.width) * m_image.height * 4u &&
               (width == 0u || m_image.width == width) && (height == 0u || m_image.height == height);
    }
    bool ok() const { return m_ok; }
    unsigned width() const { return m_image.width; }
    unsigned height() const { return m_image.height; }
    // The pixel at (x, y); only for a screenshot that is ok() and a point inside it.
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * m_image.width + static_cast<std::size_t>(x)) * 4u;
        return {m_image.pixels[i], m_image.pixels[i + 1], m_image.pixels[i + 2]};
    }
    // Pixels of that colour in the rectangle [x0, x1) x [y0, y1).
    int count(int x0, int y0, int x1, int y1, const Rgb& colour, int tolerance = 12) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                n += sameColour(at(x, y), colour, tolerance) ? 1 : 0;
            }
        }
        return n;
    }
    // Columns of the rectangle holding at least one pixel far from the colour.
    int columnsOtherThan(int x0, int y0, int x1, int y1, const Rgb& colour) const {
        int n = 0;
        for (int x = x0; x < x1; ++x) {
            for (int y = y0; y < y1; ++y) {
                if (!sameColour(at(x, y), colour, 40)) {
                    ++n;
                    break;
                }
            }
        }
        return n;
    }

private:
    sg::SGDecodedImage m_image;
    bool m_ok = false;
};

// The bounding box of the pixels a test picks in a rectangle (clipped to the shot); empty when there
// are none.
struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, count = 0;
    bool empty() const { return count == 0; }
    int centreX() const { return (x0 + x1) / 2; }
    int centreY() const { return (y0 + y1) / 2; }
};

template <class Match>
Box boxWhere(const Screenshot& shot, int x0, int y0, int x1, int y1, Match match) {
    Box box;
    for (int y = std::max(y0, 0); y < std::min(y1, static_cast<int>(shot.height())); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, static_cast<int>(shot.width())); ++x) {
            if (match(shot.at(x, y))) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
                ++box.count;
            }
        }
    }
    return box;
}

// The bounding box of a colour's pixels in a rectangle.
inline Box boxOf(const Screenshot& shot, const Rgb& colour, int x0, int y0, int x1, int y1, int tolerance = 12) {
    return boxWhere(shot, x0, y0, x1, y1, [&](const Rgb& p) { return sameColour(p, colour, tolerance); });
}

// A screenshot of the sample's landscape window, 1136 x 640.
class SampleShot : public Screenshot {
public:
    explicit SampleShot(const std::string& path) : Screenshot(path, 1136u, 640u) {}
};

// How many pixels of the rectangle [x0, x1) x [y0, y1) differ between two shots by more than the
// tolerance in some channel.
inline int differingPixels(const Screenshot& a, const Screenshot& b, int x0, int y0, int x1, int y1,
                           int tolerance = 0) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += sameColour(a.at(x, y), b.at(x, y), tolerance) ? 0 : 1;
        }
    }
    return count;
}

} // namespace kxtest
