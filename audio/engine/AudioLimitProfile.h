#pragma once

#include <cstdint>
#include <string>

namespace sg {
namespace experimental {

// Optional limits of AudioEngine::play2d, shared by every start under the same name.
struct AudioLimitProfile {
    std::string name;
    // Most live ids started under the name at once; 0 = no limit.
    std::uint32_t liveIdLimit = 0;
    // Seconds that must pass between two starts under the name.
    double minimumDelay = 0.0;
};

} // namespace experimental
} // namespace sg
