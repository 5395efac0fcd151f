#pragma once

#include <cstddef>
#include <vector>

#include "engine/math/SGPoint.h"

// Where an arrow takes the keys' highlight among a screen's buttons, from their places alone (the
// screen's design points, y up). Direction codes: 12 up, 13 down, 14 left, 15 right. In order:
// 1. the nearest button ahead within 100 points across the arrow (on equal distance ahead, the one
//    least across, then the first);
// 2. else the nearest one ahead within 45 degrees of the arrow;
// 3. else the nearest one ahead at all;
// 4. with nothing ahead (the highlight is the last on that side), the arrow wraps round to a button
//    that rules 1-3 can never bring the highlight to from where it is, one that those rules lead to
//    from none of the others left out with it (so each left-out group has a way in), the first
//    coming from the opposite edge (for up, the lowest); with none left out the highlight stays.
// Buttons at the very same place count as ahead of each other by their order (at no distance):
// down and right go on to the next one there, up and left back to the first one there.
// Rules 1-3 move ahead, so pressing one arrow always ends at that side's edge, where rule 4 joins
// what the others leave apart. Rule 4 has one move per edge button and side: a layout that leaves
// more groups apart than that (none is known within one screen) keeps some of them out of reach.
class KXPArrowNavigation {
public:
    // The buttons' places in the screen's order; `from` is the highlight's index. When `fromIsButton`
    // is false the highlight's place is only a starting point (no arrow leads back to it).
    KXPArrowNavigation(std::vector<sg::SGPoint> places, std::size_t from, bool fromIsButton = true);

    // The index the arrow leads to, or kStays. `ties` (when given) receives, in order, every button
    // that was nearest ahead within the band when it was seen (the candidates of rule 1's tie).
    std::size_t target(int direction, std::vector<std::size_t>* ties = nullptr) const;

    static constexpr std::size_t kStays = static_cast<std::size_t>(-1);

private:
    // Rules 1-3 from the button at index `at`.
    std::size_t step(std::size_t at, int direction, std::vector<std::size_t>* ties) const;
    // Rule 4 from the highlight.
    std::size_t wrap(int direction) const;
    // Every index rules 1-3 reach from `at`, `at` included.
    std::vector<bool> reachedFrom(std::size_t at) const;

    std::vector<sg::SGPoint> m_places;
    std::size_t m_from;
    bool m_fromIsButton;
};
