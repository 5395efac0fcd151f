/*
 * Checks how an image object turns encoded or raw bytes into rows of four-byte RGBA pixels. Test
 * input is built in memory with libpng and libjpeg, handed to the decoder through small helpers,
 * and the resulting pixels are copied out and compared with hand-worked values. Besides the
 * pixels, the tests watch the size, the alpha flags and what an image still holds after a refused
 * load. The file test also changes the resource root, which is shared by later tests and so is put
 * back at its end.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "engine/textures/SGImage.h"
#include "engine/platform/SGFileUtilsPosix.h"
#include "tests/support/CurrentFolder.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

using sg::ImageFormat;
using sg::SGImage;
using sg::SGImageAlphaInfo;

namespace {

// PNG bytes of the pixels in the given simplified-API format (PNG_FORMAT_RGBA, _RGB, _GRAY, _GA).
std::string pngBytes(unsigned width, unsigned height, png_uint_32 format, const std::vector<unsigned char>& pixels) {
    // The simplified libpng API requires a zeroed structure with its version set before the first
    // call; a null opaque pointer marks it as unused.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the space needed and stores it in size. The row
    // stride of 0 means tightly packed rows, so pixels must hold width x height x channels bytes.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    // The second write stores the number of bytes it really used in size, so the string is trimmed
    // to the PNG itself.
    bytes.resize(size);
    return bytes;
}

// A baseline JPEG of one solid colour, quality 100; grey when asked (then only r counts).
std::string jpegBytes(unsigned width, unsigned height, unsigned char r, unsigned char g, unsigned char b,
                      bool grey = false) {
    // The error manager is set before the compressor is created, because creation itself can
    // already report an error through it.
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer with size 0 tells jpeg_mem_dest to allocate one and grow it as needed; the
    // buffer then belongs to this function.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set earlier; the quality comes later
    // because the defaults would overwrite its tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The row has room for three channels. A grey image uses only the first width bytes of it.
    std::vector<unsigned char> row(width * 3);
    for (unsigned x = 0; x < width; ++x) {
        if (grey) {
            row[x] = r;
            continue;
        }
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The same row is sent each
    // time, so the picture is one solid colour.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the last data and settles out and size, so the string is built only
    // afterwards. Destroying the compressor does not free the output buffer; the std::free below
    // does.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

// Needs an image that holds pixels. The result is a copy, so it stays valid when the image is
// loaded again.
std::vector<unsigned char> pixelsOf(const SGImage& image) {
    return std::vector<unsigned char>(image.getData(), image.getData() + image.getDataLength());
}

bool decode(SGImage& image, const std::string& bytes, ImageFormat format = sg::kFmtPng) {
    return image.initWithImageData(bytes.data(), static_cast<long>(bytes.size()), format);
}

} // namespace

// The four pixels have partial, full, zero and the smallest non-zero alpha. At alpha 255 the
// colour must come back byte for byte.
TEST(SGImage, PngWithAlphaIsPremultipliedWithRounding) {
    const std::vector<unsigned char> straight = {255, 128, 0, 128, 10, 20, 30, 255, 200, 100, 50, 0, 255, 255, 255, 1};
    SGImage image;
    ASSERT_TRUE(decode(image, pngBytes(2, 2, PNG_FORMAT_RGBA, straight)));
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getBitsPerComponent(), 8);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_TRUE(image.isPremultipliedAlpha());
    // 128 x 128 / 255 = 64.25 -> 64; 255 x 128 / 255 = 128; alpha 0 clears the colour; alpha 1 on white -> 1.
    const std::vector<unsigned char> expected = {128, 64, 0, 128, 10, 20, 30, 255, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(pixelsOf(image), expected);
}

// Each source has two pixels. Sources without alpha gain 255 as a fourth byte, and a grey value is
// repeated in three channels. Only the source with its own alpha is premultiplied: 200 x 51 / 255
// = 40, while 100 at alpha 255 stays 100.
TEST(SGImage, OpaquePngKeepsColoursAndIsNotPremultiplied) {
    struct Case {
        const char* name;
        png_uint_32 format;
        std::vector<unsigned char> source;
        std::vector<unsigned char> expected;
        bool premultiplied;
    };
    const Case cases[] = {
        {"rgb", PNG_FORMAT_RGB, {1, 2, 3, 250, 251, 252}, {1, 2, 3, 255, 250, 251, 252, 255}, false},
        {"grey", PNG_FORMAT_GRAY, {7, 200}, {7, 7, 7, 255, 200, 200, 200, 255}, false},
        {"grey+alpha", PNG_FORMAT_GA, {200, 51, 100, 255}, {40, 40, 40, 51, 100, 100, 100, 255}, true},
    };
    for (const Case& c : cases) {
        // A new image for each case keeps a flag set by one case from showing in the next.
        SGImage image;
        ASSERT_TRUE(decode(image, pngBytes(2, 1, c.format, c.source))) << c.name;
        EXPECT_TRUE(image.hasAlpha()) << c.name;
        EXPECT_EQ(image.isPremultipliedAlpha(), c.premultiplied) << c.name;
        EXPECT_EQ(pixelsOf(image), c.expected) << c.name;
    }
}

TEST(SGImage, OpaqueJpegHasAlphaButIsNotPremultiplied) {
    SGImage image;
    // The decoder goes by the content, whatever kind the caller named.
    ASSERT_TRUE(decode(image, jpegBytes(16, 8, 200, 100, 50), sg::kFmtUnKnown));
    EXPECT_EQ(image.getWidth(), 16);
    EXPECT_EQ(image.getHeight(), 8);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isPremultipliedAlpha());
    const std::vector<unsigned char> pixels = pixelsOf(image);
    // JPEG is lossy, so the colours are compared within 3. The alpha is not stored in the file but
    // filled in, so it must be exactly 255.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_NEAR(pixels[i], 200, 3);
        EXPECT_NEAR(pixels[i + 1], 100, 3);
        EXPECT_NEAR(pixels[i + 2], 50, 3);
        EXPECT_EQ(pixels[i + 3], 255);
    }

    SGImage grey;
    ASSERT_TRUE(decode(grey, jpegBytes(8, 8, 90, 0, 0, true), sg::kFmtJpg));
    EXPECT_FALSE(grey.isPremultipliedAlpha());
    EXPECT_NEAR(grey.getData()[0], 90, 2);
    // The grey level may be slightly off after compression, but one sample feeds all three
    // channels, so they must agree exactly.
    EXPECT_EQ(grey.getData()[0], grey.getData()[1]);
    EXPECT_EQ(grey.getData()[0], grey.getData()[2]);
}

TEST(SGImage, RawDataIsCopiedAsGiven) {
    const std::vector<unsigned char> raw = {1, 2, 3, 4, 5, 6, 7, 8};
    SGImage image;
    // Raw data carries no header, so the caller's width and height are the only source of the
    // size, and a zero in either is refused.
    EXPECT_FALSE(image.initWithImageData(raw.data(), 8, sg::kFmtRawData, 0, 1, 8));
    EXPECT_FALSE(image.initWithImageData(raw.data(), 8, sg::kFmtRawData, 2, 0, 8));
    // Fewer bytes than width x height x 4 are refused instead of read past their end.
    EXPECT_FALSE(image.initWithImageData(raw.data(), 8, sg::kFmtRawData, 3, 1, 8));
    EXPECT_EQ(image.getData(), nullptr);
    // 2 x 1 x 4 = 8 bytes fits exactly, where 3 x 1 needed 12. The last argument is only reported
    // back: 4 bits per component changes neither the size check nor the copy.
    ASSERT_TRUE(image.initWithImageData(raw.data(), 8, sg::kFmtRawData, 2, 1, 4));
    EXPECT_EQ(pixelsOf(image), raw);
    EXPECT_EQ(image.getBitsPerComponent(), 4);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isPremultipliedAlpha());
}

// One image is reused throughout, so a refusal that cleared or half replaced its contents would
// show in the next comparison.
TEST(SGImage, RefusedInputLeavesTheImageAsItWas) {
    const std::string png = pngBytes(1, 1, PNG_FORMAT_RGBA, {9, 9, 9, 255});
    const std::string jpeg = jpegBytes(8, 8, 1, 2, 3);
    SGImage image;
    ASSERT_TRUE(decode(image, png));
    // The first case holds a valid PNG, so only the named kind can cause its refusal. The JPEG is
    // cut at 40 bytes, inside its first quantisation table. The TIFF header contains zero bytes,
    // so its length is given explicitly; otherwise the string would end at the first of them.
    const struct {
        const char* name;
        std::string bytes;
        ImageFormat format;
    } cases[] = {
        {"webp kind", png, sg::kFmtWebp},
        {"garbage", "not an image at all", sg::kFmtPng},
        {"truncated png", png.substr(0, png.size() / 2), sg::kFmtPng},
        {"png signature only", png.substr(0, 8), sg::kFmtPng},
        {"truncated jpeg header", jpeg.substr(0, 40), sg::kFmtJpg},
        {"tiff header", std::string("II*\0\x08\0\0\0", 8), sg::kFmtTiff},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decode(image, c.bytes, c.format)) << c.name;
        EXPECT_EQ(image.getWidth(), 1) << c.name;
        EXPECT_EQ(pixelsOf(image), (std::vector<unsigned char>{9, 9, 9, 255})) << c.name;
    }
    // A null pointer and lengths of zero or below are refused too, even when the other argument is
    // usable.
    EXPECT_FALSE(image.initWithImageData(nullptr, 10, sg::kFmtPng));
    EXPECT_FALSE(image.initWithImageData(png.data(), 0, sg::kFmtPng));
    EXPECT_FALSE(image.initWithImageData(png.data(), -1, sg::kFmtPng));
}

TEST(SGImage, InitWithImageFileResolvesAndReadsTheFile) {
    kxtest::TempDir dir;
    const std::string png = pngBytes(3, 2, PNG_FORMAT_RGB, std::vector<unsigned char>(18, 77));
    // The file name has no extension while its folder has a dot, and the kind is given as unknown,
    // so the content must decide.
    const std::string path = dir.write("images.v2/pic", png);
    SGImage absolute;
    ASSERT_TRUE(absolute.initWithImageFile(path.c_str(), sg::kFmtUnKnown));
    EXPECT_EQ(absolute.getWidth(), 3);
    EXPECT_EQ(absolute.getHeight(), 2);

    // From here on relative names resolve against the temporary folder.
    sg::SGFileUtilsPosix::setResourceRoot(dir.path());
    SGImage relative;
    EXPECT_TRUE(relative.initWithImageFile("images.v2/pic"));
    SGImage missing;
    EXPECT_FALSE(missing.initWithImageFile("images.v2/none.png"));
    // A picture of that name in the current folder (where the player was started) is not the game's:
    // it is not read, and the line names the picture as the game does.
    kxtest::TempDir start;
    start.write("images.v2/none.png", png);
    {
        const kxtest::CurrentFolder here(start.path());
        kxtest::StdoutCapture output;
        SGImage stray;
        EXPECT_FALSE(stray.initWithImageFile("images.v2/none.png"));
        // The whole output is compared, so a second message or the resolved path in place of the
        // given name would fail.
        EXPECT_EQ(output.finish(), "cannot read images.v2/none.png: no such file\n");
    }
    SGImage empty;
    // An existing file with no bytes fails just as a missing one does.
    EXPECT_FALSE(empty.initWithImageFile(dir.write("empty.png", "").c_str()));
    sg::SGFileUtilsPosix::setResourceRoot("");
}

TEST(SGImage, AlphaRuleDependsOnSystemVersion) {
    const struct {
        SGImageAlphaInfo info;
        bool before5;
        bool from5;
    } cases[] = {
        {SGImageAlphaInfo::PremultipliedLast, true, true}, {SGImageAlphaInfo::PremultipliedFirst, true, true},
        {SGImageAlphaInfo::Last, true, true},              {SGImageAlphaInfo::First, true, true},
        {SGImageAlphaInfo::NoneSkipLast, true, false},     {SGImageAlphaInfo::NoneSkipFirst, false, false},
        {SGImageAlphaInfo::None, false, false},            {SGImageAlphaInfo::Only, false, false},
    };
    // Versions 4 and 5 lie on either side of the change. NoneSkipLast is the one value whose
    // answer differs between them.
    for (const auto& c : cases) {
        EXPECT_EQ(SGImage::alphaInfoHasAlpha(c.info, 4), c.before5) << static_cast<int>(c.info);
        EXPECT_EQ(SGImage::alphaInfoHasAlpha(c.info, 5), c.from5) << static_cast<int>(c.info);
    }
}
