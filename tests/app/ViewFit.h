#pragma once

#include <cmath>
#include <string>

namespace kxtest {

// Where the design points of the sample (a 1136 x 640 landscape game with the automatic screen
// adjustment) land in a view of another shape: a view narrower than 1.77 : 1 keeps the design's
// width, a wider one its height; the spare room is shared by both sides, so the visible area starts
// left of (or below) the design's origin. Interface objects in the outer 30 % of the design keep
// their distance from the nearer visible edge. Pixels count from the view's top left.
struct ViewFit {
    static constexpr double kDesignWidth = 1136.0;
    static constexpr double kDesignHeight = 640.0;

    int width;
    int height;
    double scale = 1.0;
    double originX = 0.0;
    double originY = 0.0;
    double visibleWidth = kDesignWidth;
    double visibleHeight = kDesignHeight;

    ViewFit(int w, int h) : width(w), height(h) {
        if (static_cast<float>(w) / static_cast<float>(h) < 1.77f) {
            scale = w / kDesignWidth;
            visibleHeight = std::ceil(h / scale);
            originY = -(visibleHeight - kDesignHeight) / 2.0;
        } else {
            scale = h / kDesignHeight;
            visibleWidth = std::ceil(w / scale);
            originX = -(visibleWidth - kDesignWidth) / 2.0;
        }
    }

    // A design coordinate of an interface object, moved with the nearer edge in the outer 30 %.
    static double pinned(double value, double reference, double origin, double visible) {
        if (value > 0.7 * reference) {
            return origin + visible - (reference - value);
        }
        return value < 0.3 * reference ? value + origin : value;
    }
    double pinnedX(double x) const { return pinned(x, kDesignWidth, originX, visibleWidth); }
    double pinnedY(double y) const { return pinned(y, kDesignHeight, originY, visibleHeight); }

    // The pixel column and row of a design point (not pinned).
    double pixelX(double x) const { return (x - originX) * scale; }
    double pixelY(double y) const { return height - (y - originY) * scale; }
    int px(double x) const { return static_cast<int>(std::lround(pixelX(x))); }
    int py(double y) const { return static_cast<int>(std::lround(pixelY(y))); }
    // The pixel of an interface object's design point, as an input script's "X Y".
    std::string tapAt(double x, double y) const {
        return std::to_string(px(pinnedX(x))) + " " + std::to_string(py(pinnedY(y)));
    }
    int points(double length) const { return static_cast<int>(std::lround(length * scale)); }
    std::string size() const { return std::to_string(width) + "x" + std::to_string(height); }
};

} // namespace kxtest
