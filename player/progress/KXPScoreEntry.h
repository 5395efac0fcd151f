#pragma once

#include <cstdint>

#include "player/progress/KXPScoreValue.h"

// The scores of one scene: distance travelled, points and coins.
struct KXPScoreEntry {
    KXPScoreValue<float> distance;
    KXPScoreValue<std::int32_t> points;
    KXPScoreValue<std::int32_t> coins;

    void snapshot()
    {
        distance.snapshot();
        points.snapshot();
        coins.snapshot();
    }
    void rollback()
    {
        distance.rollback();
        points.rollback();
        coins.rollback();
    }
};
