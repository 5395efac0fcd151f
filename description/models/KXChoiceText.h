#pragma once

#include <cstddef>
#include <string>

// The value whose text is the given one (the names are the values' texts in order from 0); the
// fallback for any other text, the empty one included.
template <typename E, std::size_t N>
E choiceFromText(const std::string& text, const char* const (&names)[N], E fallback)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == names[i]) {
            return static_cast<E>(i);
        }
    }
    return fallback;
}
