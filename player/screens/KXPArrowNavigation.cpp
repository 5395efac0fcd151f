#include "player/screens/KXPArrowNavigation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float kArrowBand = 100.0f;

// The offsets of a place dx, dy away along an arrow (index direction - 12; positive ahead) and
// across it.
struct ArrowOffsets {
    float ahead;
    float across;
};

ArrowOffsets offsetsAlong(float dx, float dy, std::size_t side)
{
    switch (side) {
    case 0:
        return {dy, dx};
    case 1:
        return {-dy, dx};
    case 2:
        return {-dx, dy};
    default:
        return {dx, dy};
    }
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

// Rules 1-3 over the buttons ahead, seen one by one: the least (ahead, across, order) within the band,
// else the nearest within 45 degrees, else the nearest at all (the first on equal distance).
class NearestAhead {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // `ties` (when given) receives every button nearest ahead in the band when it is seen.
    explicit NearestAhead(std::vector<std::size_t>* ties = nullptr) : m_ties(ties) {}

    void consider(std::size_t index, float ahead, float across)
    {
        const float off = std::fabs(across);
        if (off > kArrowBand) {
            // Squared distances, exact in double for float offsets.
            const double distance = static_cast<double>(ahead) * ahead + static_cast<double>(across) * across;
            Nearest& nearest = off > ahead ? m_beyond : m_cone;
            if (nearest.index == kNone || distance < nearest.distance) {
                nearest = {index, distance};
            }
            return;
        }
        if (ahead > m_bandAhead) {
            return;
        }
        if (m_ties != nullptr) {
            m_ties->push_back(index);
        }
        if (ahead < m_bandAhead || m_band == kNone || off < m_bandAcross) {
            m_band = index;
            m_bandAhead = ahead;
            m_bandAcross = off;
        }
    }

    std::size_t result() const
    {
        return m_band != kNone ? m_band : m_cone.index != kNone ? m_cone.index : m_beyond.index;
    }

private:
    struct Nearest {
        std::size_t index = kNone;
        double distance = 0.0;
    };
    std::vector<std::size_t>* m_ties;
    std::size_t m_band = kNone;
    float m_bandAhead = 1000000.0f;
    float m_bandAcross = 0.0f;
    Nearest m_cone;
    Nearest m_beyond;
};

} // namespace

KXPArrowNavigation::KXPArrowNavigation(std::vector<sg::SGPoint> places) : m_places(std::move(places)) {}

void KXPArrowNavigation::setPlaces(const std::vector<sg::SGPoint>& places)
{
    const bool same = places.size() == m_places.size() &&
                      std::equal(places.begin(), places.end(), m_places.begin(),
                                 [](const sg::SGPoint& a, const sg::SGPoint& b) { return a.x == b.x && a.y == b.y; });
    if (!same) {
        m_places = places;
        m_built = false;
    }
}

std::size_t KXPArrowNavigation::target(std::size_t from, int direction, std::vector<std::size_t>* ties)
{
    if (from >= m_places.size() || direction < 12 || direction > 15) {
        if (ties != nullptr) {
            ties->clear();
        }
        return kStays;
    }
    // Rules 1-3 alone settle a press with a button ahead; the map is needed at an edge.
    if (!m_built || ties != nullptr) {
        const std::size_t stepped = step(Origin{m_places[from], from, from, from + 1}, direction, ties);
        if (stepped != kStays) {
            return stepped;
        }
    }
    build();
    return m_moves[from * 4 + static_cast<std::size_t>(direction - 12)];
}

std::size_t KXPArrowNavigation::targetFromPlace(const sg::SGPoint& place, std::size_t order, int direction,
                                                std::vector<std::size_t>* ties)
{
    if (direction < 12 || direction > 15) {
        if (ties != nullptr) {
            ties->clear();
        }
        return kStays;
    }
    const std::size_t at = std::min(order, m_places.size());
    const Origin origin{place, kStays, at, at};
    const std::size_t stepped = step(origin, direction, ties);
    if (stepped != kStays) {
        return stepped;
    }
    build();
    // What rules 1-3 reach from the place: what they reach from its first moves.
    std::vector<std::size_t> firstMoves;
    for (int other = 12; other <= 15; ++other) {
        firstMoves.push_back(step(origin, other, nullptr));
    }
    std::vector<unsigned char> reached;
    reachFrom(firstMoves, reached);
    return firstApart(reached, direction, nullptr);
}

std::size_t KXPArrowNavigation::step(const Origin& origin, int direction, std::vector<std::size_t>* ties) const
{
    if (ties != nullptr) {
        ties->clear();
    }
    const std::size_t side = static_cast<std::size_t>(direction - 12);
    const bool onward = direction == 13 || direction == 15;
    NearestAhead nearest(ties);
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        if (i == origin.button) {
            continue;
        }
        const float dx = m_places[i].x - origin.place.x;
        const float dy = m_places[i].y - origin.place.y;
        const ArrowOffsets offsets = offsetsAlong(dx, dy, side);
        // Buttons at the very same place lie ahead of each other by their order: down and right go on
        // to the next one there, up and left back to the first one there.
        const bool stacked = dx == 0.0f && dy == 0.0f && (onward ? i >= origin.after : i < origin.before);
        if (offsets.ahead > 0.0f || stacked) {
            nearest.consider(i, offsets.ahead, offsets.across);
        }
    }
    return nearest.result();
}

void KXPArrowNavigation::build()
{
    if (m_built) {
        return;
    }
    m_built = true;
    const std::size_t count = m_places.size();
    // Rules 1-3 for every button and arrow in one pass over the pairs (as step() finds them).
    m_steps.assign(count * 4, kStays);
    for (std::size_t from = 0; from < count; ++from) {
        NearestAhead up;
        NearestAhead down;
        NearestAhead left;
        NearestAhead right;
        for (std::size_t i = 0; i < count; ++i) {
            const float dx = m_places[i].x - m_places[from].x;
            const float dy = m_places[i].y - m_places[from].y;
            if (i == from) {
                continue;
            }
            if (dx == 0.0f && dy == 0.0f) {
                (i > from ? down : up).consider(i, 0.0f, 0.0f);
                (i > from ? right : left).consider(i, 0.0f, 0.0f);
                continue;
            }
            if (dy > 0.0f) {
                up.consider(i, dy, dx);
            } else if (dy < 0.0f) {
                down.consider(i, -dy, dx);
            }
            if (dx > 0.0f) {
                right.consider(i, dx, dy);
            } else if (dx < 0.0f) {
                left.consider(i, -dx, dy);
            }
        }
        m_steps[from * 4] = up.result();
        m_steps[from * 4 + 1] = down.result();
        m_steps[from * 4 + 2] = left.result();
        m_steps[from * 4 + 3] = right.result();
    }
    findGroups();
    m_moves = m_steps;
    shareOutWraps();
}

void KXPArrowNavigation::findGroups()
{
    // Tarjan's strongly connected components over the moves of rules 1-3, without recursion.
    const std::size_t count = m_places.size();
    std::vector<std::size_t> order(count, kStays);
    std::vector<std::size_t> low(count, 0);
    std::vector<bool> held(count, false);
    std::vector<std::size_t> heldStack;
    // The walk's path: each button with the next of its four moves to follow.
    std::vector<std::pair<std::size_t, std::size_t>> path;
    std::size_t seen = 0;
    std::size_t groups = 0;
    m_group.assign(count, kStays);
    for (std::size_t root = 0; root < count; ++root) {
        if (order[root] != kStays) {
            continue;
        }
        path.emplace_back(root, 0);
        order[root] = low[root] = seen++;
        heldStack.push_back(root);
        held[root] = true;
        while (!path.empty()) {
            auto& [at, next] = path.back();
            if (next < 4) {
                const std::size_t to = m_steps[at * 4 + next++];
                if (to == kStays) {
                    continue;
                }
                if (order[to] == kStays) {
                    order[to] = low[to] = seen++;
                    heldStack.push_back(to);
                    held[to] = true;
                    path.emplace_back(to, 0);
                } else if (held[to]) {
                    low[at] = std::min(low[at], order[to]);
                }
                continue;
            }
            const std::size_t done = at;
            path.pop_back();
            if (!path.empty()) {
                low[path.back().first] = std::min(low[path.back().first], low[done]);
            }
            if (low[done] == order[done]) {
                std::size_t member = kStays;
                do {
                    member = heldStack.back();
                    heldStack.pop_back();
                    held[member] = false;
                    m_group[member] = groups;
                } while (member != done);
                ++groups;
            }
        }
    }
    m_entered.assign(groups, false);
    for (std::size_t move = 0; move < count * 4; ++move) {
        const std::size_t to = m_steps[move];
        if (to != kStays && m_group[to] != m_group[move / 4]) {
            m_entered[m_group[to]] = true;
        }
    }
}

std::size_t KXPArrowNavigation::reachFrom(const std::vector<std::size_t>& starts, std::vector<unsigned char>& reached) const
{
    reached.assign(m_places.size(), 0);
    std::vector<std::size_t> waiting;
    std::size_t count = 0;
    for (const std::size_t start : starts) {
        if (start != kStays && reached[start] == 0) {
            reached[start] = 1;
            waiting.push_back(start);
            ++count;
        }
    }
    while (!waiting.empty()) {
        const std::size_t at = waiting.back();
        waiting.pop_back();
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t to = m_steps[at * 4 + k];
            if (to != kStays && reached[to] == 0) {
                reached[to] = 1;
                waiting.push_back(to);
                ++count;
            }
        }
    }
    return count;
}

void KXPArrowNavigation::shareOutWraps()
{
    const std::size_t count = m_places.size();
    const std::size_t groups = m_entered.size();
    // Per group, made on its first edge button: what rules 1-3 reach from it and the groups apart it
    // has brought in so far. An empty reach: the group reaches every button and wraps nowhere.
    std::vector<std::vector<unsigned char>> reachOf(groups);
    std::vector<std::vector<bool>> taken(groups);
    std::vector<bool> whole(groups, false);
    for (int direction = 12; direction <= 15; ++direction) {
        for (std::size_t edge = 0; edge < count; ++edge) {
            const std::size_t move = edge * 4 + static_cast<std::size_t>(direction - 12);
            const std::size_t group = m_group[edge];
            if (m_steps[move] != kStays || whole[group]) {
                continue;
            }
            std::vector<unsigned char>& reached = reachOf[group];
            if (taken[group].empty()) {
                whole[group] = reachFrom({edge}, reached) == count;
                if (whole[group]) {
                    continue;
                }
                taken[group].assign(groups, false);
            }
            std::size_t to = firstApart(reached, direction, &taken[group]);
            if (to == kStays) {
                to = firstApart(reached, direction, nullptr);
            }
            if (to != kStays) {
                taken[group][m_group[to]] = true;
                m_moves[move] = to;
            }
        }
    }
}

std::size_t KXPArrowNavigation::firstApart(const std::vector<unsigned char>& reached, int direction,
                                           const std::vector<bool>* taken) const
{
    std::size_t first = kStays;
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        if (reached[i] != 0 || m_entered[m_group[i]] || (taken != nullptr && (*taken)[m_group[i]])) {
            continue;
        }
        if (first == kStays || wrapOrderOf(m_places[i], direction) < wrapOrderOf(m_places[first], direction)) {
            first = i;
        }
    }
    return first;
}
