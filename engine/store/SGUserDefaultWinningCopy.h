#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace sg {
namespace userdefaults {

// Of the copies of one key read at places (in the file's order), the one that beats every other; none
// when no copy does. winner(earlier, later) gives the copy of the two that beats the other, or none
// where neither does. At most one copy can beat every other (two would each have to win the pair of
// them), so one pass in the file's order leaves the only one that might: a copy that loses a pair is
// never it, nor is either of two that neither wins; that one is then tried against every other. Linear
// in the copies, whatever winner decides (it need not be transitive).
template <typename Winner>
std::size_t copyBeatingEveryOther(const std::vector<std::size_t>& places, std::size_t none, const Winner& winner) {
    std::size_t candidate = none;
    for (const std::size_t copy : places) {
        candidate = candidate == none ? copy : winner(candidate, copy);
    }
    for (const std::size_t other : places) {
        if (candidate != none && other != candidate &&
            winner(std::min(candidate, other), std::max(candidate, other)) != candidate) {
            return none;
        }
    }
    return candidate;
}

} // namespace userdefaults
} // namespace sg
