#include "engine/store/SGUserDefaultIntegerValues.h"

#include <algorithm>

#include "engine/store/SGUserDefaultFormat.h"

namespace sg {
namespace userdefaults {

namespace {

// A value up to this length is read as it is; a longer one past its leading zeros.
constexpr std::size_t kIntegerReadWhole = 64;
// A run of zeros up to this length is read; a longer one looked up.
constexpr std::size_t kZerosRead = 32;
// The most digits a number without leading zeros can have.
constexpr std::size_t kIntegerDigits = 19;

} // namespace

std::size_t IntegerValues::zerosEnd(std::size_t at, std::size_t limit) {
    std::size_t place = at;
    while (place < limit && place - at < kZerosRead && m_bytes[place] == '0') {
        ++place;
    }
    if (place == limit || m_bytes[place] != '0') {
        return place;
    }
    if (m_zerosEnds.empty()) {
        m_zerosEnds.resize(m_bytes.size() + 1, m_bytes.size());
        for (std::size_t k = m_bytes.size(); k-- > 0;) {
            m_zerosEnds[k] = m_bytes[k] == '0' ? m_zerosEnds[k + 1] : k;
        }
    }
    return std::min(m_zerosEnds[at], limit);
}

// A sign, the leading zeros, then at most as many digits as a number can have, read as the text "0"
// and those digits (after the sign) by valueFault.
bool IntegerValues::holds(std::size_t from, std::size_t length, std::size_t changedAt, char changedByte) {
    const auto byteAt = [&](std::size_t place) { return place == changedAt ? changedByte : m_bytes[place]; };
    char text[kIntegerReadWhole];
    if (length <= kIntegerReadWhole) {
        for (std::size_t n = 0; n < length; ++n) {
            text[n] = byteAt(from + n);
        }
        return valueFault('i', text, length) == nullptr;
    }
    const bool negative = byteAt(from) == '-';
    const std::size_t start = from + (negative ? 1 : 0);
    const std::size_t end = from + length;
    std::size_t first = zerosEnd(start, end);
    // A change inside the zeros or at the first byte after them moves where the digits start.
    if (changedAt >= start && changedAt < end && first >= changedAt) {
        first = changedByte != '0' ? changedAt : zerosEnd(changedAt + 1, end);
    }
    if (end - first > kIntegerDigits) {
        return false;
    }
    std::size_t count = 0;
    if (negative) {
        text[count++] = '-';
    }
    text[count++] = '0';
    for (std::size_t place = first; place < end; ++place) {
        text[count++] = byteAt(place);
    }
    return valueFault('i', text, count) == nullptr;
}

} // namespace userdefaults
} // namespace sg
