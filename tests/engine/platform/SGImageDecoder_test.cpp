/*
 * Checks how PNG and JPEG bytes become 8-bit RGBA pixels, and which files are refused. The 16-bit
 * cases build their PNGs by hand: sixteenBitPng assembles chunks through putChunk, which writes
 * its numbers with putBigEndian. The size and damage cases start from ImageWriter pictures
 * instead. Each file then goes through SGImageDecoder::decodeAny, and the tests compare the
 * result, the pixels and, for the size cases, the exact reason text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/SGImageDecoder.h"
#include "tools/fixtures/ImageWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first, the order PNG uses: 45455 (0xB18F) is appended as 00 00 B1 8F.
void putBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The length counts the data alone while the CRC covers type and data, so the two are joined in
// body first. IEND, with no data, has length 0 but still a CRC over its four type bytes.
void putChunk(Bytes& out, const char* type, const Bytes& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG file of one row of 16-bit samples (big-endian, as stored), written by hand so nothing
// adds chunks of its own; gamma, when not 0, goes into a gAMA chunk, a transparent colour into tRNS.
Bytes sixteenBitPng(std::uint8_t colourType, std::uint32_t width, const std::vector<std::uint16_t>& samples,
                    std::uint32_t gamma = 0, const std::vector<std::uint16_t>& transparent = {}) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBigEndian(header, width);
    putBigEndian(header, 1);
    // Bit depth 16, the colour type, then compression, filter and interlace methods, all 0. With
    // width and height this makes the 13 bytes of an IHDR.
    header.insert(header.end(), {16, colourType, 0, 0, 0});
    putChunk(out, "IHDR", header);
    // gAMA stores gamma times 100000, so 45455 is 1/2.2. Both optional chunks must stand before
    // IDAT.
    if (gamma != 0) {
        Bytes value;
        putBigEndian(value, gamma);
        putChunk(out, "gAMA", value);
    }
    if (!transparent.empty()) {
        Bytes value;
        for (std::uint16_t sample : transparent) {
            value.push_back(static_cast<std::uint8_t>(sample >> 8));
            value.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        }
        putChunk(out, "tRNS", value);
    }
    // A PNG row starts with one filter byte; one is enough because the height is fixed at 1. The
    // caller must pass width times channels samples, which nothing here checks.
    Bytes raw = {0};  // filter: none
    for (std::uint16_t sample : samples) {
        raw.push_back(static_cast<std::uint8_t>(sample >> 8));
        raw.push_back(static_cast<std::uint8_t>(sample & 0xFF));
    }
    // compressBound gives the worst case; compress then overwrites packedLength with the real
    // size. Without the resize, unused zero bytes would end up inside IDAT.
    uLongf packedLength = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedLength);
    compress(packed.data(), &packedLength, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedLength);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

TEST(SGImageDecoder, SixteenBitSamplesKeepTheirHighByteWithoutGamma) {
    const struct {
        const char* name;
        Bytes file;
        Bytes rgba;
        bool alpha;
    } cases[] = {
        {"grey mid-grey", sixteenBitPng(0, 1, {0x8080}), {128, 128, 128, 255}, false},
        {"grey with gAMA 1.0", sixteenBitPng(0, 1, {0x8080}, 100000), {128, 128, 128, 255}, false},
        {"grey with gAMA 1/2.2", sixteenBitPng(0, 1, {0x4000}, 45455), {64, 64, 64, 255}, false},
        {"grey and alpha", sixteenBitPng(4, 1, {0xFFFF, 0x8080}), {255, 255, 255, 128}, true},
        {"rgb", sixteenBitPng(2, 2, {0x8080, 0x4000, 0xFF00, 0x0000, 0x00FF, 0x0100}),
         {128, 64, 255, 255, 0, 0, 1, 255}, false},
        {"rgba", sixteenBitPng(6, 1, {0x2000, 0x8080, 0xFFFF, 0x4000}), {32, 128, 255, 64}, true},
        {"rgb with a transparent colour", sixteenBitPng(2, 2, {1, 2, 3, 0x8080, 0x8080, 0x8080}, 0, {1, 2, 3}),
         {0, 0, 0, 0, 128, 128, 128, 255}, true},
    };
    for (const auto& c : cases) {
        sg::SGDecodedImage image;
        ASSERT_TRUE(sg::SGImageDecoder::decodeAny(c.file.data(), c.file.size(), image)) << c.name;
        // Four bytes a pixel and one row, so 8 expected bytes mean a width of 2.
        EXPECT_EQ(image.width, static_cast<std::uint32_t>(c.rgba.size() / 4)) << c.name;
        EXPECT_EQ(image.height, 1u) << c.name;
        EXPECT_EQ(image.pixels, c.rgba) << c.name;
        EXPECT_EQ(image.alphaInfo, c.alpha ? sg::SGImageAlphaInfo::Last : sg::SGImageAlphaInfo::None) << c.name;
    }
}

TEST(SGImageDecoder, DamagedSixteenBitFilesAreRefused) {
    const Bytes whole = sixteenBitPng(2, 2, {1, 2, 3, 4, 5, 6});
    sg::SGDecodedImage image;
    // IEND takes the last 12 bytes and IDAT's CRC the 4 before it. Cutting 13 loses one CRC byte,
    // cutting 20 also loses the zlib stream's closing Adler-32, and 40 ends inside the IDAT type
    // (8 signature bytes, 25 of IHDR, 4 of length, 3 letters).
    for (std::size_t cut : {whole.size() - 13, whole.size() - 20, std::size_t{40}}) {
        EXPECT_FALSE(sg::SGImageDecoder::decodeAny(whole.data(), cut, image)) << cut;
        EXPECT_TRUE(image.pixels.empty());
    }
    Bytes flipped = whole;
    flipped[whole.size() - 20] ^= 0x40;  // inside the IDAT chunk: its CRC no longer matches
    EXPECT_FALSE(sg::SGImageDecoder::decodeAny(flipped.data(), flipped.size(), image));
}

// A small file may claim a huge picture; it is refused from its header with the claimed size and
// the limit in the reason, and a picture within the limit still decodes.
TEST(SGImageDecoder, HeadersClaimingMoreThanTheLargestSideAreRefusedBeforeDecoding) {
    using kxfix::ImageWriter;
    const std::string png = ImageWriter::png(16, 16);
    const std::string jpeg = ImageWriter::jpeg(16, 16);
    // 9000 x 9000 passes the side limit but its 81,000,000 pixels exceed 67108864, so the two
    // limits are separate. The side limit is inclusive: 16 passes at 16 and fails at 15. Twenty
    // bytes of PNG end after the width, before the height.
    const struct {
        std::string file;
        std::uint32_t maxSide;
        std::string why;
    } cases[] = {
        {ImageWriter::withClaimedSize(jpeg, 65296, 254), 16384,
         "JPEG of 65296 x 254 pixels is larger than the largest texture (16384 pixels a side)"},
        {ImageWriter::withClaimedSize(png, 254, 65296), 16384,
         "PNG of 254 x 65296 pixels is larger than the largest texture (16384 pixels a side)"},
        {ImageWriter::withClaimedSize(png, 9000, 9000), 16384,
         "PNG of 9000 x 9000 pixels is more than 67108864 pixels"},
        {png, 15, "PNG of 16 x 16 pixels is larger than the largest texture (15 pixels a side)"},
        {jpeg, 16, ""},
        {"GIF89a", 16384, "neither a PNG nor a JPEG picture"},
        {png.substr(0, 20), 16384, "damaged PNG header"},
        {png.substr(0, png.size() - 20), 16384, "damaged PNG data"},
    };
    for (const auto& c : cases) {
        sg::SGDecodedImage image;
        std::string why;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.file.data());
        // An empty expected reason marks a picture that must decode; the same test decides below
        // whether pixels must be present.
        EXPECT_EQ(sg::SGImageDecoder::decodeAny(bytes, c.file.size(), image, c.maxSide, &why), c.why.empty())
            << c.why;
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(image.pixels.empty(), !c.why.empty());
    }
}

} // namespace
