/*
 * Checks the scrambled key list that gives each message pack key name its number. The user id is
 * turned into a seed, the seed drives a random generator, and its output combined with a fixed
 * table forms the byte stream for scrambling. Reading with the same user id restores the text, and
 * line positions become the key ids.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "description/attributes/KXKeyDictionaryFile.h"
#include "description/attributes/KXKeysSettings.h"

namespace {

// Scrambles and reads with one user id, so the tests below can state their input as plain text.
KXKeyTable readText(const std::string& text, const std::string& userId)
{
    const std::string bytes = KXKeyDictionaryFile::scramble(text, userId);
    return readKeyTable(bytes.data(), bytes.size(), userId);
}

} // namespace

TEST(KeysFile, SeedFromUserId)
{
    struct Case {
        const char* text;
        std::uint32_t seed;
    };
    // Leading blanks and a sign are accepted, and parsing stops at the first other character, so "
    // -12x" gives -12 as an unsigned value. Numbers too large for 32 signed bits stop at the
    // nearest limit. A result of 0 counts as no number, which is why even "0" falls back to the
    // checksum.
    const Case cases[] = {
        {"1234", 1234u},
        {"  -12x", static_cast<std::uint32_t>(-12)},
        {"+7", 7u},
        {"99999999999", 2147483647u},
        {"-99999999999", 0x80000000u},
        {"abc", 0x352441c2u},  // CRC-32 of the text
        {"0", 0xf4dbdf21u},    // CRC-32 of the single character 0
        {"", 0u},              // CRC-32 of nothing
        {"x12", 0xab29b6c8u},  // no leading number
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KXKeysSettings::seedForUserId(c.text), c.seed) << c.text;
    }
}

TEST(KeysFile, KeyStreamUsesTheRawGeneratorDraws)
{
    // 3499211612 is the first output of MT19937 seeded with 5489.
    const KXKeysSettings::Stream stream = KXKeysSettings::keyStream("5489");
    // The lowest byte of 3499211612 is 0x5c, and that is combined by exclusive or with the first
    // table byte.
    EXPECT_EQ(stream[0], static_cast<std::uint8_t>(3499211612u & 0xffu) ^ KXKeysSettings::scrambleTable()[0]);
    std::mt19937 generator(0x352441c2u);
    const KXKeysSettings::Stream fromText = KXKeysSettings::keyStream("abc");
    for (std::size_t i = 0; i < KXKeysSettings::kStreamLength; ++i) {
        // Dropping the top bit has no effect on the low byte, the one part of the draw that is
        // used.
        const std::uint32_t draw = static_cast<std::uint32_t>(generator()) & 0x7fffffffu;
        EXPECT_EQ(fromText[i], static_cast<std::uint8_t>(draw & 0xffu) ^ KXKeysSettings::scrambleTable()[i]) << i;
    }
}

TEST(KeysFile, NonEmptyLinesAreNumberedAndRepeatsKeepTheirFirstId)
{
    // Blank lines take no number but a repeated name does: a is 0, b is 1, the second a uses up 2
    // and c gets 3.
    const KXKeyTable table = readText("a\n\nb\na\nc", "42");
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at("a"), 0);
    EXPECT_EQ(table.at("b"), 1);
    EXPECT_EQ(table.at("c"), 3);

    EXPECT_EQ(readText("x\ny\n", "42").size(), 2u);
    EXPECT_EQ(readText("x\ny", "42").at("y"), 1);
    const KXKeyTable cr = readText("x\r\ny", "42");
    // Only the line feed ends a line, so a carriage return stays part of the name.
    EXPECT_EQ(cr.count("x\r"), 1u);
    EXPECT_TRUE(readKeyTable("", 0, "42").empty());
}

TEST(KeysFile, ScrambledListRoundTripsOnlyWithTheSameUserId)
{
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back("key number " + std::to_string(i));
    }
    const std::string bytes = KXKeyDictionaryFile::scrambleKeyList(names, "player-7");
    EXPECT_EQ(bytes.find("key number"), std::string::npos);
    const KXKeyTable table = readKeyTable(bytes.data(), bytes.size(), "player-7");
    ASSERT_EQ(table.size(), names.size());
    EXPECT_EQ(table.at("key number 150"), 150);
    // Neither user id starts with a number, so the seeds come from checksums of the whole text.
    // One different character is enough to lose the names.
    const KXKeyTable wrong = readKeyTable(bytes.data(), bytes.size(), "player-8");
    EXPECT_EQ(wrong.count("key number 150"), 0u);
}
