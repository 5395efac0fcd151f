// CRC-32 sums as zlib's, on either side of the length where long runs go to zlib and at every
// alignment, and the changes of one byte found back from the difference they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include <zlib.h>

#include "engine/platform/SGCrc32.h"

using sg::SGCrc32;

namespace {

std::uint32_t zlibSum(std::uint32_t crc, const char* data, std::size_t length) {
    return static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(length)));
}

std::string randomBytes(std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

} // namespace

// Every length from 0 to 300 at every start within eight bytes, from a zero start and following other
// bytes' sum: the eight-bytes-a-step path, its byte-a-step tail and zlib's long runs agree with zlib.
TEST(SGCrc32, SumsAsZlibAtEveryLengthAndAlignment) {
    const std::string bytes = randomBytes(300 + 8, 5);
    for (std::size_t start = 0; start < 8; ++start) {
        for (std::size_t length = 0; length <= 300; ++length) {
            const char* data = bytes.data() + start;
            ASSERT_EQ(SGCrc32::add(0, data, length), zlibSum(0, data, length)) << start << " " << length;
            ASSERT_EQ(SGCrc32::add(0x9d2c5680u, data, length), zlibSum(0x9d2c5680u, data, length))
                << start << " " << length;
        }
    }
}

// A changed byte's change, worked out from the last byte back, is the difference between the two sums
// whatever the bytes around it, and that difference gives the byte back among its single changes.
TEST(SGCrc32, AChangedByteIsFoundFromTheDifferenceItMakes) {
    const std::string bytes = randomBytes(600, 8);
    const std::uint32_t whole = SGCrc32::add(0, bytes.data(), bytes.size());
    EXPECT_TRUE(SGCrc32::singleByteChanges(0, bytes.size()).empty());
    std::mt19937 random(13);
    for (int sample = 0; sample < 64; ++sample) {
        const std::size_t at = random() % bytes.size();
        const auto bits = static_cast<std::uint8_t>(1 + random() % 255);
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ static_cast<char>(bits));
        const std::uint32_t difference = whole ^ SGCrc32::add(0, changed.data(), changed.size());
        std::uint32_t change = SGCrc32::lastByteChange(bits);
        for (std::size_t after = at + 1; after < bytes.size(); ++after) {
            change = SGCrc32::oneByteEarlier(change);
        }
        EXPECT_EQ(change, difference) << at;
        const auto found = SGCrc32::singleByteChanges(difference, bytes.size());
        EXPECT_NE(std::find(found.begin(), found.end(), std::make_pair(at, bits)), found.end()) << at;
    }
}
