#include "player/screens/KXPArrowNavigation.h"

#include <cmath>
#include <utility>

namespace {

constexpr float kArrowBand = 100.0f;

// The offsets of `to` from `from` along the arrow (positive ahead) and across it.
struct ArrowOffsets {
    float ahead;
    float across;
};

ArrowOffsets arrowOffsetsOf(const sg::SGPoint& from, const sg::SGPoint& to, int direction)
{
    const bool vertical = direction == 12 || direction == 13;
    const bool positive = direction == 12 || direction == 15;
    const float main = vertical ? to.y - from.y : to.x - from.x;
    const float cross = vertical ? to.x - from.x : to.y - from.y;
    return {positive ? main : -main, cross};
}

// How near a place is to the edge an arrow wraps in from: for up, the bottom edge (the lowest place
// is the first met).
float wrapOrderOf(const sg::SGPoint& place, int direction)
{
    switch (direction) {
    case 12:
        return place.y;
    case 13:
        return -place.y;
    case 14:
        return -place.x;
    default:
        return place.x;
    }
}

} // namespace

KXPArrowNavigation::KXPArrowNavigation(std::vector<sg::SGPoint> places, std::size_t from, bool fromIsButton)
    : m_places(std::move(places)), m_from(from), m_fromIsButton(fromIsButton)
{
}

std::size_t KXPArrowNavigation::target(int direction, std::vector<std::size_t>* ties) const
{
    if (m_from >= m_places.size()) {
        return kStays;
    }
    const std::size_t stepped = step(m_from, direction, ties);
    return stepped != kStays ? stepped : wrap(direction);
}

std::size_t KXPArrowNavigation::step(std::size_t at, int direction, std::vector<std::size_t>* ties) const
{
    const sg::SGPoint& position = m_places[at];
    float bestDistance = 1000000.0f;
    std::vector<std::size_t> bandTies;
    std::size_t cone = kStays;
    float coneDistance = 0.0f;
    std::size_t beyond = kStays;
    float beyondDistance = 0.0f;
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        if (i == at || (i == m_from && !m_fromIsButton)) {
            continue;
        }
        const ArrowOffsets offsets = arrowOffsetsOf(position, m_places[i], direction);
        // Buttons at the very same place lie ahead of each other by their order: down and right go on
        // to the next one there, up and left back to the first one there.
        const bool stacked = offsets.ahead == 0.0f && offsets.across == 0.0f &&
                             ((direction == 13 || direction == 15) ? i > at : i < at);
        if (!(offsets.ahead > 0.0f) && !stacked) {
            continue;
        }
        const float across = std::fabs(offsets.across);
        if (across > kArrowBand) {
            const float distance = std::hypot(offsets.ahead, offsets.across);
            std::size_t& nearest = across > offsets.ahead ? beyond : cone;
            float& nearestDistance = across > offsets.ahead ? beyondDistance : coneDistance;
            if (nearest == kStays || distance < nearestDistance) {
                nearest = i;
                nearestDistance = distance;
            }
            continue;
        }
        if (offsets.ahead < bestDistance) {
            bestDistance = offsets.ahead;
        }
        if (offsets.ahead == bestDistance) {
            bandTies.push_back(i);
        }
    }
    std::size_t target = kStays;
    float targetAcross = 0.0f;
    for (const std::size_t i : bandTies) {
        const ArrowOffsets offsets = arrowOffsetsOf(position, m_places[i], direction);
        const float across = std::fabs(offsets.across);
        if (offsets.ahead == bestDistance && (target == kStays || across < targetAcross)) {
            target = i;
            targetAcross = across;
        }
    }
    if (ties != nullptr) {
        *ties = std::move(bandTies);
    }
    if (target != kStays) {
        return target;
    }
    return cone != kStays ? cone : beyond;
}

std::vector<bool> KXPArrowNavigation::reachedFrom(std::size_t at) const
{
    std::vector<bool> reached(m_places.size(), false);
    std::vector<std::size_t> waiting{at};
    reached[at] = true;
    while (!waiting.empty()) {
        const std::size_t next = waiting.back();
        waiting.pop_back();
        for (int direction = 12; direction <= 15; ++direction) {
            const std::size_t to = step(next, direction, nullptr);
            if (to != kStays && !reached[to]) {
                reached[to] = true;
                waiting.push_back(to);
            }
        }
    }
    return reached;
}

std::size_t KXPArrowNavigation::wrap(int direction) const
{
    // Only when something is out of reach: on a layout the other rules join, an edge holds as before.
    const std::vector<bool> fromHere = reachedFrom(m_from);
    std::vector<std::vector<bool>> reached(m_places.size());
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        if (!fromHere[i]) {
            reached[i] = reachedFrom(i);
        }
    }
    std::size_t target = kStays;
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        if (fromHere[i]) {
            continue;
        }
        // A way in: every button that leads to this one is led back to from it. (Whatever leads to
        // it is out of reach too, so each left-out group has at least one such button.)
        bool wayIn = true;
        for (std::size_t j = 0; j < m_places.size() && wayIn; ++j) {
            wayIn = fromHere[j] || !reached[j][i] || reached[i][j];
        }
        if (wayIn && (target == kStays || wrapOrderOf(m_places[i], direction) < wrapOrderOf(m_places[target], direction))) {
            target = i;
        }
    }
    return target;
}
