/*
 * Probes display numbers upwards by looking for X's files under /tmp.
 */
#include "tests/support/FreeXDisplay.h"

#include <filesystem>
#include <string>

namespace kxtest {

int freeXDisplay(int from) {
    for (int n = from;; ++n) {
        // Either file alone rules a number out.
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
            return n;
        }
    }
}

} // namespace kxtest
