#pragma once

#include <cstddef>
#include <vector>

#include "engine/math/SGPoint.h"

// Where each arrow takes the keys' highlight among a screen's buttons, from their places alone (the
// screen's design points, y up). Direction codes: 12 up, 13 down, 14 left, 15 right. In order:
// 1. the nearest button ahead within 100 points across the arrow (on equal distance ahead, the one
//    least across, then the first);
// 2. else the nearest one ahead within 45 degrees of the arrow;
// 3. else the nearest one ahead at all;
// 4. with nothing ahead (the highlight is the last on that side), the arrow wraps round to a button
//    that rules 1-3 can never bring the highlight to from where it is; with none the highlight stays.
// Buttons at the very same place count as ahead of each other by their order (at no distance):
// down and right go on to the next one there, up and left back to the first one there.
//
// Rule 4's targets. A group is a set of buttons that rules 1-3 lead to one another; a group apart is
// one that rules 1-3 lead into from no other group, so only a wrap brings the highlight there. Rules
// 1-3 move ahead, so pressing one arrow always ends at that side's edge; a group they lead out of to
// no other (an edge group) holds a button on every edge, so it has at least four wraps. The wraps
// of each group's edge buttons, taken up, down, left, right (by the screen's order on a shared
// edge), share out the groups apart that group cannot reach: each brings in one not yet brought in
// from there, its button first met coming from the opposite edge (for up, the lowest); once every
// one has been, each brings in the first met of them all. So when no edge group leaves more than four
// groups apart, every button is reached from every other: everything leads to an edge group, which
// brings in each group apart, which leads on to the rest.
// Beyond four: an edge group brings in as many of its groups apart as it has wraps (four when each
// edge holds one button, one more for each further button on an edge); the others are entered only
// when a wrap of a group apart that is itself reached brings them in, and stay out of reach
// otherwise. They are never a trap: every arrow still leads on out of them to the edges.
// Cost, n buttons: a press with a button ahead takes O(n) (rules 1-3 alone). The first press at an
// edge after the places changed works out the whole map, O(n^2) (every pair once, then the groups
// in O(n) and one O(n) search per group that holds an edge button); later presses read it.
class KXPArrowNavigation {
public:
    static constexpr std::size_t kStays = static_cast<std::size_t>(-1);

    // No buttons.
    KXPArrowNavigation() = default;
    // The buttons' places in the screen's order.
    explicit KXPArrowNavigation(std::vector<sg::SGPoint> places);

    // Takes new places: a map worked out for others (any place or their number) is dropped, the
    // same places keep it.
    void setPlaces(const std::vector<sg::SGPoint>& places);
    const std::vector<sg::SGPoint>& places() const { return m_places; }

    // The index the arrow leads to from the button at index `from`, or kStays (also for an index past
    // the buttons). `ties` (when given) receives, in order, every button that was nearest ahead within
    // the band when it was seen (the candidates of rule 1's tie).
    std::size_t target(std::size_t from, int direction, std::vector<std::size_t>* ties = nullptr);
    // The same from a place that is none of the buttons (no arrow leads back to it), lying after the
    // first `order` buttons in the screen's order; its wrap brings in the first met of the groups
    // apart it cannot reach.
    std::size_t targetFromPlace(const sg::SGPoint& place, std::size_t order, int direction,
                                std::vector<std::size_t>* ties = nullptr);

private:
    // Where rules 1-3 start: a place, the button there (kStays for none), the number of buttons
    // before it and the index of the first one after it in the screen's order.
    struct Origin {
        sg::SGPoint place;
        std::size_t button;
        std::size_t before;
        std::size_t after;
    };
    // Rules 1-3.
    std::size_t step(const Origin& origin, int direction, std::vector<std::size_t>* ties) const;
    // Works out every move, rules 1-4, unless it is already worked out for the present places.
    void build();
    // Sorts the buttons into groups (m_group, m_entered) by rules 1-3's moves.
    void findGroups();
    // Marks what rules 1-3 lead to from the starts (kStays ones skipped), starts included; how many.
    std::size_t reachFrom(const std::vector<std::size_t>& starts, std::vector<unsigned char>& reached) const;
    // The wraps of every group's edge buttons, shared out among the groups apart it cannot reach.
    void shareOutWraps();
    // Among the buttons of groups apart that `reached` leaves out (and, when `taken` is given, of
    // groups not taken yet), the first met coming from the edge opposite the arrow; kStays for none.
    std::size_t firstApart(const std::vector<unsigned char>& reached, int direction,
                           const std::vector<bool>* taken) const;

    std::vector<sg::SGPoint> m_places;
    // The members below hold the map of m_places.
    bool m_built = false;
    // The move of each button by each arrow (at index * 4 + direction - 12): by rules 1-3, and by
    // rules 1-4.
    std::vector<std::size_t> m_steps;
    std::vector<std::size_t> m_moves;
    // The group of each button (numbered from 0).
    std::vector<std::size_t> m_group;
    // Per group: rules 1-3 lead into it from another group.
    std::vector<bool> m_entered;
};
