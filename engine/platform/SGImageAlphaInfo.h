#pragma once

namespace sg {

// How a decoded picture stores alpha, in the platform's own terms.
enum class SGImageAlphaInfo {
    None = 0,               // opaque RGB, no fourth component
    PremultipliedLast = 1,  // RGBA, colours premultiplied
    PremultipliedFirst = 2, // ARGB, colours premultiplied
    Last = 3,               // RGBA, straight colours
    First = 4,              // ARGB, straight colours
    NoneSkipLast = 5,       // RGBX, fourth byte ignored
    NoneSkipFirst = 6,      // XRGB, first byte ignored
    Only = 7                // alpha mask without colour
};

} // namespace sg
