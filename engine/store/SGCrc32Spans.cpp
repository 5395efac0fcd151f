#include "engine/store/SGCrc32Spans.h"

#include "engine/store/SGCrc32.h"

namespace sg {

namespace {

constexpr std::size_t kSpansStep = 16;

} // namespace

SGCrc32Spans::SGCrc32Spans(const char* data, std::size_t size) : m_data(data) {
    m_every.reserve(size / kSpansStep + 1);
    std::uint32_t crc = 0;
    m_every.push_back(crc);
    for (std::size_t at = 0; at + kSpansStep <= size; at += kSpansStep) {
        crc = SGCrc32::add(crc, data + at, kSpansStep);
        m_every.push_back(crc);
    }
}

std::uint32_t SGCrc32Spans::prefix(std::size_t at) const {
    const std::size_t step = at / kSpansStep;
    return SGCrc32::add(m_every[step], m_data + step * kSpansStep, at - step * kSpansStep);
}

// The sum of the bytes up to to is that of the bytes before from moved past the span, plus the span's.
std::uint32_t SGCrc32Spans::sum(std::size_t from, std::size_t to) const {
    if (to - from <= kSummedDirectly) {
        return SGCrc32::add(0, m_data + from, to - from);
    }
    return prefix(to) ^ SGCrc32::combine(prefix(from), 0, to - from);
}

} // namespace sg
