/*
 * Checks Base64 decoding at two levels: the raw decoder, which fills a buffer given by the caller,
 * and the wrapper, which allocates one and returns its length. The failure tests capture the
 * output streams and log one more line afterwards, which proves that each message ends with its
 * own newline.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/base/Base64Utils.h"
#include "engine/base/SGLog.h"
#include "tests/support/StdoutCapture.h"

namespace {

struct DecodeCase {
    std::string text;
    std::string bytes;
};

// Returns the decoder's status and puts the decoded bytes in bytes. The buffer has room for three
// bytes per full group plus two from a padded one. The odd starting length exposes a decoder that
// does not set it: for empty text, bytes would then hold two zeros.
int decode(const std::string& text, std::string& bytes) {
    std::string out(text.size() / 4 * 3 + 2, '\0');
    std::size_t length = 12345;
    const int result = sg::base64Decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                        reinterpret_cast<unsigned char*>(out.data()), &length);
    bytes = out.substr(0, length);
    return result;
}

} // namespace

TEST(Base64Decode, DecodesGroupsPaddingAndSkipsForeignBytes) {
    const DecodeCase cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWF", ""},             // an unfinished group without "=" is dropped
        {"TWFuTWF", "Man"},
        {"TW\nFu", "Man"},
        {" T W F u ", "Man"},
        {"TWFu=TWFu", "Man"},    // decoding stops at the first "="
        {"SGVsbG8sIFdvcmxkIQ==", "Hello, World!"},
        {"+/+/", "\xfb\xff\xbf"},
        {"AAAA", std::string(3, '\0')},
    };
    for (const DecodeCase& c : cases) {
        std::string bytes;
        EXPECT_EQ(decode(c.text, bytes), 0) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

// Its message is a log line of its own: the next line on the stream is not glued to it.
TEST(Base64Decode, SingleValueBeforePaddingIsIncomplete) {
    testing::internal::CaptureStderr();
    std::string bytes;
    // The lone T carries 6 of the 8 bits a byte needs, so 2 are missing. The group before it is
    // still delivered.
    EXPECT_EQ(decode("TWFuT=", bytes), 1);
    sg::SGLog::line(stderr, "kxplayer: ", "next");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "base64Decode: encoding incomplete: at least 2 bits missing\nkxplayer: next\n");
    EXPECT_EQ(bytes, "Man");
}

TEST(Base64Utils, DecodeAllocatesAndReturnsTheLength) {
    const std::string text = "SGVsbG8=";
    unsigned char* out = nullptr;
    const std::size_t length = sg::Base64Utils::decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), "Hello");
    // The wrapper allocates with new[], and the caller owns the result.
    delete[] out;
}

TEST(Base64Utils, DecodeFailureReportsAndReturnsNull) {
    const std::string text = "QUJDR=";
    // Starts non-null so that the null checked at the end must have been written by the call.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    testing::internal::CaptureStderr();
    // The decoder reports on stderr and the wrapper on stdout, so both are captured.
    kxtest::StdoutCapture capture;
    EXPECT_EQ(sg::Base64Utils::decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &out), 0u);
    sg::SGLog::print("next");
    EXPECT_EQ(capture.finish(), "Base64Utils: error decoding\nnext\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "base64Decode: encoding incomplete: at least 2 bits missing\n");
    EXPECT_EQ(out, nullptr);
}
