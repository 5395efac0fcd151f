// CRC-32 sums as zlib's, on either side of the length where long runs go to zlib and at every
// alignment, and the changes of one byte found back from the difference they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include <zlib.h>

#include "engine/store/SGCrc32.h"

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

// A byte's change any number of bytes before the end, and two sums joined, come at once as walking
// them out a byte at a time and as zlib's crc32_combine give them.
TEST(SGCrc32, ChangesAndJoinedSumsComeAtOnceAsWalkedOut) {
    std::mt19937 random(21);
    for (unsigned bits = 1; bits < 256; bits += 7) {
        std::uint32_t change = SGCrc32::lastByteChange(static_cast<std::uint8_t>(bits));
        for (std::uint64_t after = 0; after < 3000; ++after) {
            ASSERT_EQ(SGCrc32::byteChange(static_cast<std::uint8_t>(bits), after), change) << bits << " " << after;
            change = SGCrc32::oneByteEarlier(change);
        }
    }
    for (int sample = 0; sample < 200; ++sample) {
        const auto first = static_cast<std::uint32_t>(random());
        const auto second = static_cast<std::uint32_t>(random());
        const std::uint64_t length = sample < 100 ? static_cast<std::uint64_t>(sample) : random() % (1u << 31);
        EXPECT_EQ(SGCrc32::combine(first, second, length),
                  static_cast<std::uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(length))))
            << length;
    }
}

// Past the lengths walked back a byte at a time, the changes of one byte are solved at once: the same
// list, in the same order, as a walk over every byte gives, for differences one byte's change makes,
// two changes that agree at one place, and random ones.
TEST(SGCrc32, LongRunsGiveTheSameSingleChangesAsAWalkOverEveryByte) {
    std::mt19937 random(34);
    const auto walked = [](std::uint32_t difference, std::size_t length) {
        std::vector<std::pair<std::size_t, std::uint8_t>> found;
        std::vector<std::uint32_t> change(256);
        for (unsigned bits = 1; bits < 256; ++bits) {
            change[bits] = SGCrc32::lastByteChange(static_cast<std::uint8_t>(bits));
        }
        for (std::size_t after = 0; after < length; ++after) {
            for (unsigned bits = 1; bits < 256; ++bits) {
                if (change[bits] == difference) {
                    found.emplace_back(length - 1 - after, static_cast<std::uint8_t>(bits));
                }
                change[bits] = SGCrc32::oneByteEarlier(change[bits]);
            }
        }
        return found;
    };
    for (const std::size_t length : {std::size_t{2049}, std::size_t{5000}, std::size_t{70001}}) {
        for (int sample = 0; sample < 6; ++sample) {
            const auto bits = static_cast<std::uint8_t>(1 + random() % 255);
            const std::uint64_t after = random() % length;
            std::uint32_t difference = SGCrc32::byteChange(bits, after);
            if (sample == 4) {
                difference ^= SGCrc32::byteChange(static_cast<std::uint8_t>(bits ^ 0x10), after);
            } else if (sample == 5) {
                difference = static_cast<std::uint32_t>(random());
            }
            const auto found = SGCrc32::singleByteChanges(difference, length);
            ASSERT_EQ(found, walked(difference, length)) << length << " " << sample;
            if (sample < 4) {
                EXPECT_NE(std::find(found.begin(), found.end(), std::make_pair(length - 1 - after, bits)), found.end());
            }
        }
    }
    EXPECT_TRUE(SGCrc32::singleByteChanges(0, 100000).empty());
}

// A long run's single changes are solved at once, none of its bytes walked back, from a few kilobytes
// to a megabyte: the changed byte is found wherever it lies.
TEST(SGCrc32, LongRunsAreSolvedWithoutWalkingTheirBytes) {
    for (const std::size_t length : {std::size_t{4096}, std::size_t{1} << 20}) {
        for (const std::uint64_t after : {std::uint64_t{0}, std::uint64_t{length / 3}, std::uint64_t{length - 1}}) {
            std::size_t walked = length;
            const auto found = SGCrc32::singleByteChanges(SGCrc32::byteChange(0x5a, after), length, &walked);
            EXPECT_NE(std::find(found.begin(), found.end(), std::make_pair(length - 1 - after, std::uint8_t{0x5a})),
                      found.end())
                << length << " " << after;
            EXPECT_EQ(walked, 0u) << length << " " << after;
        }
    }
}
