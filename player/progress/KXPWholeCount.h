#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "description/attributes/KXNumericCast.h"

// Coins and item counts are whole numbers: they add and subtract in their own type and stop at its
// limits instead of wrapping; a price, quantity or maximum that the game description gives as a float
// is compared with them exactly, never through a rounded float.
class KXPWholeCount {
public:
    // a + b, held at the type's limits.
    template <class Int>
    static Int add(Int a, Int b)
    {
        static_assert(std::is_integral_v<Int>, "whole numbers only");
        Int sum;
        if (!__builtin_add_overflow(a, b, &sum)) {
            return sum;
        }
        return b > 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::min();
    }

    // a - b, held at the type's limits.
    template <class Int>
    static Int subtract(Int a, Int b)
    {
        static_assert(std::is_integral_v<Int>, "whole numbers only");
        Int difference;
        if (!__builtin_sub_overflow(a, b, &difference)) {
            return difference;
        }
        return b < 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::min();
    }

    // True when value is greater than count, compared exactly (both are exact as doubles); a value
    // that is not a number is above nothing.
    static bool above(float value, std::int32_t count)
    {
        return static_cast<double>(value) > static_cast<double>(count);
    }

    // The whole part of a float amount that only ever adds (a price paid, a quantity bought): 0 for a
    // negative amount or one that is not a number, the type's maximum beyond it.
    static std::int32_t wholeAmount(float value)
    {
        return value > 0.0f ? kxSaturatingCast<std::int32_t>(value) : 0;
    }
};
