#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

// Converts a floating-point value read from data into an integer type without undefined behaviour:
// values beyond the type's range give its nearest limit, NaN gives 0, the rest truncate toward zero.
template <class Int, class Float>
Int kxSaturatingCast(Float value)
{
    static_assert(std::is_integral<Int>::value, "integer destination expected");
    static_assert(std::is_floating_point<Float>::value, "floating-point source expected");
    if (std::isnan(value)) {
        return 0;
    }
    // The limits as long double are exact for every integer type up to 64 bits.
    const long double v = static_cast<long double>(value);
    const long double lo = static_cast<long double>(std::numeric_limits<Int>::min());
    const long double hi = static_cast<long double>(std::numeric_limits<Int>::max());
    if (v <= lo) {
        return std::numeric_limits<Int>::min();
    }
    if (v >= hi) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(v);
}

// Narrows a wide integer read from data into a smaller integer type, clamping at the type's limits.
template <class Int, class Wide>
Int kxSaturatingNarrow(Wide value)
{
    static_assert(std::is_integral<Int>::value && std::is_integral<Wide>::value, "integers expected");
    using Common = typename std::conditional<std::is_signed<Wide>::value, long long, unsigned long long>::type;
    const Common v = static_cast<Common>(value);
    if (std::is_signed<Wide>::value && v < 0) {
        if (!std::is_signed<Int>::value) {
            return 0;
        }
        return static_cast<long long>(v) < static_cast<long long>(std::numeric_limits<Int>::min())
            ? std::numeric_limits<Int>::min()
            : static_cast<Int>(v);
    }
    const unsigned long long u = static_cast<unsigned long long>(v);
    return u > static_cast<unsigned long long>(std::numeric_limits<Int>::max())
        ? std::numeric_limits<Int>::max()
        : static_cast<Int>(u);
}

// Narrows a double read from data to float: values beyond the float range become infinities of
// the same sign instead of being undefined; NaN stays NaN.
inline float kxNarrowToFloat(double value)
{
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (value > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -static_cast<double>(std::numeric_limits<float>::max())) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}
