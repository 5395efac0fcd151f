#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kxtest {

// "" when arrows leading as `targets` says (per button, the index each of up, down, left and right
// leads to, -1 when the highlight stays) take the highlight from every button to every other; else
// the first button out of reach and where from.
inline std::string firstOutOfReach(const std::vector<std::array<int, 4>>& targets)
{
    const std::size_t count = targets.size();
    for (std::size_t from = 0; from < count; ++from) {
        std::vector<bool> reached(count, false);
        std::vector<std::size_t> waiting{from};
        reached[from] = true;
        while (!waiting.empty()) {
            const std::size_t at = waiting.back();
            waiting.pop_back();
            for (const int to : targets[at]) {
                if (to >= 0 && static_cast<std::size_t>(to) < count && !reached[static_cast<std::size_t>(to)]) {
                    reached[static_cast<std::size_t>(to)] = true;
                    waiting.push_back(static_cast<std::size_t>(to));
                }
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!reached[i]) {
                return "button " + std::to_string(i) + " out of reach from " + std::to_string(from);
            }
        }
    }
    return "";
}

} // namespace kxtest
