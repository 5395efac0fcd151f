#pragma once

#include "tests/app/PlayerScreenshot.h"

namespace kxtest {

// The sample menu's world lock in a screenshot of the 1136 x 640 window: the left end of its picture,
// clear of its text, and the colour it shows open or locked.
struct SampleWorldLock {
    static constexpr int x0 = 471, y0 = 490, x1 = 481, y1 = 550;

    // The pixels of that end showing the lock open (or locked).
    static int pixels(const SampleShot& shot, bool open) {
        return shot.count(x0, y0, x1, y1, open ? Rgb{60, 110, 200} : Rgb{30, 60, 140});
    }
};

} // namespace kxtest
