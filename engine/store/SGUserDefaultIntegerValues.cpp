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
    if (m_stops.empty()) {
        // A bit per place set where it holds no '0', the place past the last byte set too; then per
        // word, the first word from it on with a bit set.
        const std::size_t words = m_bytes.size() / 64 + 1;
        m_stops.assign(words, 0);
        for (std::size_t k = 0; k < m_bytes.size(); ++k) {
            m_stops[k / 64] |= std::uint64_t{m_bytes[k] != '0'} << (k % 64);
        }
        m_stops[m_bytes.size() / 64] |= std::uint64_t{1} << (m_bytes.size() % 64);
        m_nextStopWord.resize(words);
        for (std::size_t word = words, next = words - 1; word-- > 0;) {
            next = m_stops[word] != 0 ? word : next;
            m_nextStopWord[word] = next;
        }
    }
    std::size_t word = at / 64;
    std::uint64_t bits = m_stops[word] & (~std::uint64_t{0} << (at % 64));
    if (bits == 0) {
        word = m_nextStopWord[word + 1];
        bits = m_stops[word];
    }
    return std::min(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)), limit);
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
