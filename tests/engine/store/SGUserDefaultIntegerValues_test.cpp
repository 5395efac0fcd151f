// Integer values read past their leading zeros in one step agree with the format's own reading of the
// same bytes, whatever runs of zeros they share, with or without one byte read as another.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultIntegerValues.h"

using sg::userdefaults::IntegerValues;

namespace {

// Bytes mostly zeros, with digits, signs and other bytes among them, and runs of zeros long enough to
// be looked up.
std::string integerLikeBytes(std::mt19937& random) {
    std::string bytes;
    while (bytes.size() < 3000) {
        switch (random() % 6) {
        case 0:
            bytes.append(1 + random() % 200, '0');
            break;
        case 1:
            bytes += '-';
            break;
        case 2:
            bytes += 'x';
            break;
        default:
            bytes += static_cast<char>('0' + random() % 10);
            break;
        }
    }
    return bytes;
}

} // namespace

// At random places and lengths (short ones read whole, long ones past their zeros), with no change, a
// change anywhere in the value (in its zeros, on the first digit after them, a sign) or outside it.
TEST(SGUserDefaultIntegerValues, AgreeWithTheFormatsReadingOfTheSameBytes) {
    std::mt19937 random(17);
    const char changes[] = {'0', '1', '9', '-', 'x'};
    for (int round = 0; round < 20; ++round) {
        const std::string bytes = integerLikeBytes(random);
        IntegerValues integers(bytes);
        for (int sample = 0; sample < 2000; ++sample) {
            const std::size_t from = random() % bytes.size();
            const std::size_t length = random() % std::min<std::size_t>(bytes.size() - from + 1, 300);
            std::string value = bytes.substr(from, length);
            const bool change = length > 0 && random() % 3 != 0;
            const std::size_t changedAt = change ? from + random() % length : SIZE_MAX;
            const char changedByte = changes[random() % 5];
            if (change) {
                value[changedAt - from] = changedByte;
            }
            ASSERT_EQ(integers.holds(from, length, changedAt, changedByte),
                      sg::userdefaults::valueFault('i', value.data(), value.size()) == nullptr)
                << from << " " << length << " " << value;
        }
    }
}
