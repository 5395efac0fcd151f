/*
 * Derives the key stream from a user id in two steps: the text becomes a 32-bit seed, and the seed
 * drives a generator whose low bytes are mixed with the scramble table. The result depends on
 * nothing but the text and the table, so reader and writer reach the same stream on their own.
 */
#include "description/attributes/KXKeysSettings.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <random>

#include <zlib.h>

namespace {

// Chosen once for this project; the archive writer uses the same bytes.
const KXKeysSettings::Stream kScrambleTable = {
    0xdc, 0x6f, 0x2a, 0x72, 0x45, 0x5d, 0x5a, 0x7a, 0xf6, 0x63, 0xe8, 0xac, 0x4f, 0x9d, 0x72, 0xf3,
    0x97, 0x9e, 0x57, 0x1d, 0x67, 0x48, 0x8b, 0x1b, 0xfa, 0x5b, 0x0f, 0xb5, 0xb1, 0x1e, 0x91, 0x58,
    0x13, 0x4f, 0xcc, 0x5b, 0x2b, 0x09, 0xd7, 0x74, 0x8b, 0xd6, 0xf2, 0x77, 0x72, 0x8c, 0x29, 0x62,
    0xb0, 0x32, 0x65, 0xe7, 0xb3, 0xbd, 0x1e, 0xdb, 0xea, 0x96, 0xe6, 0xbe, 0xde, 0x9f, 0x7c, 0x52,
};

// The leading signed decimal number of the text, saturated to the 32-bit range; 0 without one.
std::int32_t leadingInteger(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The negative side reaches one further, so "-2147483648" keeps its exact value.
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamping after every digit keeps the next multiplication by ten well inside long long,
        // however many digits follow.
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

const KXKeysSettings::Stream& KXKeysSettings::scrambleTable()
{
    return kScrambleTable;
}

std::uint32_t KXKeysSettings::seedForUserId(const std::string& userId)
{
    const std::int32_t number = leadingInteger(userId);
    // "12ab" gives seed 12 and "-1" wraps to 4294967295, while "0" and "abc" both go on to the
    // CRC.
    if (number != 0) {
        return static_cast<std::uint32_t>(number);
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(userId.data()), static_cast<uInt>(userId.size()));
    return static_cast<std::uint32_t>(crc);
}

KXKeysSettings::Stream KXKeysSettings::keyStream(const std::string& userId)
{
    std::mt19937 generator(seedForUserId(userId));
    Stream stream{};
    for (std::size_t i = 0; i < kStreamLength; ++i) {
        // Only the low byte is used below, so dropping the top bit does not alter the stream.
        const std::uint32_t draw = static_cast<std::uint32_t>(generator()) & 0x7fffffffu;
        stream[i] = static_cast<std::uint8_t>((draw & 0xffu) ^ kScrambleTable[i]);
    }
    return stream;
}
