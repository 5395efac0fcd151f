/*
 * Checks the reading of PVR files of versions 2 and 3, first as bytes in memory and then as
 * textures in GL. The parsing cases need no context, because the abilities of the driver are
 * passed in as a Capabilities value. A parsed reader lists its levels as pointers into the
 * caller's bytes, so the file string has to stay alive and unchanged while the levels are used.
 * The fixture cases write files to a temporary folder, load them through SGTexture2D and look at
 * the GL result, including containers, rejected uploads and ETC files.
 */
#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/SGConfiguration.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureETC.h"
#include "engine/textures/SGTexturePVR.h"
#include "tests/engine/GLTestContext.h"
#include "tests/engine/PixelProbe.h"
#include "tests/engine/PVRFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/CczWriter.h"
#include "tools/fixtures/GzipWriter.h"

namespace {

using kxtest::PVRFileBuilder;
using sg::SGTexturePVR;

constexpr std::uint32_t kCodeRGBA8888 = 0x12;
constexpr std::uint32_t kCodeBGRA8888 = 0x1A;
constexpr std::uint32_t kCodeA8 = 0x1B;
constexpr std::uint32_t kCodePVRTC4 = 0x19;
constexpr std::uint32_t kCodePVRTC2 = 0x18;
// Version 3 stores its pixel format in 64 bits, so these constants need a 64-bit type, unlike the
// version 2 codes above.
constexpr std::uint64_t kV3RGBA8888 = 0x0808080861626772ull;
constexpr std::uint64_t kV3BGRA8888 = 0x0808080861726762ull;
constexpr std::uint64_t kV3PVRTC4RGBA = 3;

// The cases below show the first flag admitting a width that is not a power of two and the third
// admitting BGRA. PVRTC files are refused with no flag set and accepted with all three.
const SGTexturePVR::Capabilities kPlain{false, false, false};
const SGTexturePVR::Capabilities kAll{true, true, true};

// The pointer belongs to the string, so it must not be taken from a temporary that ends before the
// reader is done.
const unsigned char* bytesOf(const std::string& file) { return reinterpret_cast<const unsigned char*>(file.data()); }

std::vector<std::uint32_t> levelLengths(const SGTexturePVR& reader) {
    std::vector<std::uint32_t> lengths;
    for (std::uint32_t i = 0; i < reader.getNumberOfMipmaps(); ++i) {
        // This is the length the reader recorded, which can be shorter than the full size of a
        // level when the data ran out.
        lengths.push_back(reader.getMipmap(i).length);
    }
    return lengths;
}

// Parses the file with the reader on the stack; the reader's levels point into file.
bool parse(SGTexturePVR& reader, const std::string& file, const SGTexturePVR::Capabilities& caps) {
    // Version 2 and version 3 files both go through this call, so the caller need not know which
    // one it has.
    return reader.unpackPVRData(bytesOf(file), file.size(), caps);
}

// PVRTC sizes are counted in 8-byte blocks, at least 2 x 2 of them. A 4-bit block covers 4 x 4
// pixels and a 2-bit block 8 x 4, so 32 x 16 at 2 bits is 4 x 4 blocks, or 128 bytes. Raw formats
// multiply width, height and pixel size.
TEST(PVRLevels, BlockRulesGiveTheLevelSizes) {
    struct Row {
        sg::TexturePixelFormat format;
        std::uint32_t width, height;
        std::uint64_t bytes;
    };
    const Row rows[] = {
        {sg::kTexturePixelFormatPVRTC4, 4, 4, 32},   // 2 x 2 blocks, not 1 x 1
        {sg::kTexturePixelFormatPVRTC4, 16, 8, 64},  // 4 x 2 blocks of 8 bytes
        {sg::kTexturePixelFormatPVRTC2, 8, 8, 32},   // 1 x 2 blocks raised to 2 x 2
        {sg::kTexturePixelFormatPVRTC2, 32, 16, 128},
        {sg::kTexturePixelFormatRGBA8888, 4, 4, 64},
        {sg::kTexturePixelFormatRGBA8888, 1, 1, 16},  // at least 2 x 2 pixels
        {sg::kTexturePixelFormatRGB888, 3, 5, 45},
        {sg::kTexturePixelFormatA8, 16, 16, 256},
        {sg::kTexturePixelFormatRGB565, 8, 2, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.format << " " << row.width << "x" << row.height);
        EXPECT_EQ(SGTexturePVR::levelByteCount(row.format, row.width, row.height), row.bytes);
    }
    // The product of these sides and 4 bytes per pixel does not fit in 64 bits. The result is the
    // largest value instead of a small wrapped one that could pass a length check.
    EXPECT_EQ(SGTexturePVR::levelByteCount(sg::kTexturePixelFormatRGBA8888, 0xFFFFFFFFu, 0xFFFFFFFFu),
              ~static_cast<std::uint64_t>(0));
}

TEST(PVRv2, LevelsAreCountedFromTheDataLength) {
    // 84 bytes are used up as 64 for 4 x 4, 16 for 2 x 2, and the last 4. The 1 x 1 level counts
    // as 16 bytes under the minimum size rule, so its length of 4 is what remained, not its
    // computed size.
    const std::string file = PVRFileBuilder::v2(4, 4, kCodeRGBA8888, PVRFileBuilder::pattern(84));
    SGTexturePVR reader;
    ASSERT_TRUE(reader.unpackPVRv2Data(bytesOf(file), file.size(), kPlain));
    EXPECT_EQ(levelLengths(reader), (std::vector<std::uint32_t>{64, 16, 4}));
    // Pixel data starts right after the 52-byte header, and the levels follow one another without
    // gaps.
    EXPECT_EQ(reader.getMipmap(0).address, bytesOf(file) + 52);
    EXPECT_EQ(reader.getMipmap(1).address, bytesOf(file) + 52 + 64);
    EXPECT_EQ(reader.getMipmap(2).address, bytesOf(file) + 52 + 80);
    EXPECT_EQ(reader.getWidth(), 4u);
    EXPECT_EQ(reader.getHeight(), 4u);
    EXPECT_EQ(reader.getFormat(), sg::kTexturePixelFormatRGBA8888);
    ASSERT_NE(reader.getFormatDescription(), nullptr);
    EXPECT_EQ(reader.getFormatDescription()->format, static_cast<GLenum>(GL_RGBA));

    // 64 bytes are exactly one level, so the walk has to stop there and not add an empty second
    // level.
    const std::string single = PVRFileBuilder::v2(4, 4, kCodeRGBA8888, PVRFileBuilder::pattern(64));
    SGTexturePVR one;
    ASSERT_TRUE(one.unpackPVRv2Data(bytesOf(single), single.size(), kPlain));
    EXPECT_EQ(levelLengths(one), (std::vector<std::uint32_t>{64}));

    // A level passing the end of the data is cut to what remains.
    const std::string cut = PVRFileBuilder::v2(4, 4, kCodeRGBA8888, PVRFileBuilder::pattern(70));
    SGTexturePVR shortLevel;
    ASSERT_TRUE(shortLevel.unpackPVRv2Data(bytesOf(cut), cut.size(), kPlain));
    EXPECT_EQ(levelLengths(shortLevel), (std::vector<std::uint32_t>{64, 6}));
}

TEST(PVRv2, CompressedFormatsNeedPVRTCSupport) {
    const std::string pvrtc4 = PVRFileBuilder::v2(8, 8, kCodePVRTC4, PVRFileBuilder::pattern(128));
    SGTexturePVR reader;
    EXPECT_FALSE(reader.unpackPVRv2Data(bytesOf(pvrtc4), pvrtc4.size(), kPlain));
    // The same reader is used again after a refusal, so a failed parse must not spoil the next
    // one. The 8 x 8 level and the three smaller ones each come to the 2 x 2 block minimum of 32
    // bytes, which uses all 128.
    ASSERT_TRUE(reader.unpackPVRv2Data(bytesOf(pvrtc4), pvrtc4.size(), kAll));
    EXPECT_EQ(levelLengths(reader), (std::vector<std::uint32_t>{32, 32, 32, 32}));
    EXPECT_EQ(reader.getFormat(), sg::kTexturePixelFormatPVRTC4);
    EXPECT_TRUE(reader.getFormatDescription()->compressed);
    EXPECT_TRUE(reader.getFormatDescription()->hasAlpha);

    // 32 x 16 takes 128 bytes, and the halved 16 x 8 level is 2 x 2 blocks, or 32 bytes.
    const std::string pvrtc2 = PVRFileBuilder::v2(32, 16, kCodePVRTC2, PVRFileBuilder::pattern(128 + 32));
    SGTexturePVR two;
    ASSERT_TRUE(two.unpackPVRv2Data(bytesOf(pvrtc2), pvrtc2.size(), kAll));
    EXPECT_EQ(levelLengths(two), (std::vector<std::uint32_t>{128, 32}));
    EXPECT_EQ(two.getFormat(), sg::kTexturePixelFormatPVRTC2);
}

TEST(PVRv2, MalformedOrUnsupportedFilesFail) {
    const std::string pixels = PVRFileBuilder::pattern(64);
    std::string badTag = PVRFileBuilder::v2(4, 4, kCodeRGBA8888, pixels);
    // Index 47 is the last byte of the four-byte tag, so a reader that compared only the first
    // letters would wrongly accept this file.
    badTag[47] = 'X';
    struct Row {
        const char* what;
        std::string file;
        SGTexturePVR::Capabilities caps;
    };
    // The rows mostly change one thing in an otherwise good file. 51 bytes is one short of the
    // header, and a stated length of 65 is one more than the 64 bytes present. The huge length
    // would slip through a check whose 32-bit sum of header and data wraps around.
    const Row rows[] = {
        {"shorter than the header", PVRFileBuilder::v2(4, 4, kCodeRGBA8888, pixels).substr(0, 51), kAll},
        {"wrong tag", badTag, kAll},
        {"data length past the file", PVRFileBuilder::v2(4, 4, kCodeRGBA8888, 65, pixels), kAll},
        {"huge data length", PVRFileBuilder::v2(4, 4, kCodeRGBA8888, 0xFFFFFFFFu, pixels), kAll},
        {"empty data block", PVRFileBuilder::v2(4, 4, kCodeRGBA8888, 0, pixels), kAll},
        {"unknown format code", PVRFileBuilder::v2(4, 4, 0x14, pixels), kAll},
        {"zero width", PVRFileBuilder::v2(0, 4, kCodeRGBA8888, pixels), kAll},
        {"width not a power of two", PVRFileBuilder::v2(3, 4, kCodeA8, pixels), kPlain},
        {"BGRA without support", PVRFileBuilder::v2(4, 4, kCodeBGRA8888, pixels), kPlain},
        // 1 x 1 levels of 16 bytes each: 17 of them.
        {"more than 16 levels", PVRFileBuilder::v2(1, 1, kCodeRGBA8888, PVRFileBuilder::pattern(17 * 16)), kAll},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SGTexturePVR reader;
        EXPECT_FALSE(reader.unpackPVRv2Data(bytesOf(row.file), row.file.size(), row.caps));
        // A failed parse must report no levels, even when it fails late: the file with 17 levels
        // has 16 acceptable ones before the limit is passed.
        EXPECT_EQ(reader.getNumberOfMipmaps(), 0u);
    }

    SGTexturePVR reader;
    // The same files that failed above now pass with just the one flag they need. The 3 x 4 A8
    // file gives 12 bytes and then 13 levels of the 4-byte minimum, 14 in all, which stays under
    // the limit of 16.
    const std::string npot = PVRFileBuilder::v2(3, 4, kCodeA8, pixels);
    EXPECT_TRUE(reader.unpackPVRv2Data(bytesOf(npot), npot.size(), SGTexturePVR::Capabilities{true, false, false}));
    const std::string bgra = PVRFileBuilder::v2(4, 4, kCodeBGRA8888, pixels);
    EXPECT_TRUE(reader.unpackPVRv2Data(bytesOf(bgra), bgra.size(), SGTexturePVR::Capabilities{false, false, true}));
    // Sixteen levels of 16 bytes sit exactly on the limit. The count is 16 although this reader
    // has parsed two files before, so each parse starts a new list.
    const std::string sixteen = PVRFileBuilder::v2(1, 1, kCodeRGBA8888, PVRFileBuilder::pattern(16 * 16));
    ASSERT_TRUE(reader.unpackPVRv2Data(bytesOf(sixteen), sixteen.size(), kAll));
    EXPECT_EQ(reader.getNumberOfMipmaps(), 16u);
}

TEST(PVRv3, LevelsFollowTheMetadata) {
    // The arguments after the format are width, height, level count and metadata size. With 8
    // bytes of metadata the pixels start at 52 + 8 = 60, which the addresses below confirm.
    const std::string file = PVRFileBuilder::v3(kV3RGBA8888, 4, 4, 3, 8, PVRFileBuilder::pattern(84));
    SGTexturePVR reader;
    EXPECT_FALSE(reader.unpackPVRv2Data(bytesOf(file), file.size(), kPlain));
    ASSERT_TRUE(reader.unpackPVRv3Data(bytesOf(file), file.size(), kPlain));
    // The header asks for three levels and only 4 bytes are left for the last, so it is shortened
    // just as in version 2.
    EXPECT_EQ(levelLengths(reader), (std::vector<std::uint32_t>{64, 16, 4}));
    EXPECT_EQ(reader.getMipmap(0).address, bytesOf(file) + 60);
    EXPECT_EQ(reader.getMipmap(2).address, bytesOf(file) + 60 + 80);
    EXPECT_EQ(reader.getFormat(), sg::kTexturePixelFormatRGBA8888);

    SGTexturePVR either;
    EXPECT_TRUE(parse(either, file, kPlain));
    EXPECT_EQ(either.getNumberOfMipmaps(), 3u);

    const std::string pvrtc = PVRFileBuilder::v3(kV3PVRTC4RGBA, 4, 4, 1, 0, PVRFileBuilder::pattern(32));
    SGTexturePVR compressed;
    EXPECT_FALSE(compressed.unpackPVRv3Data(bytesOf(pvrtc), pvrtc.size(), kPlain));
    ASSERT_TRUE(compressed.unpackPVRv3Data(bytesOf(pvrtc), pvrtc.size(), kAll));
    EXPECT_EQ(levelLengths(compressed), (std::vector<std::uint32_t>{32}));
}

TEST(PVRv3, MalformedOrUnsupportedFilesFail) {
    const std::string pixels = PVRFileBuilder::pattern(64);
    std::string badVersion = PVRFileBuilder::v3(kV3RGBA8888, 4, 4, 1, 0, pixels);
    // The version is the first four bytes of the file, and index 3 holds its number.
    badVersion[3] = 2;
    struct Row {
        const char* what;
        std::string file;
        SGTexturePVR::Capabilities caps;
    };
    // Bytes 48 to 51 hold the metadata size, so two rows rebuild the file around them: one size
    // runs past the end, the other, 64, swallows all the pixels. The 17-level row has more data
    // than its 320 bytes of levels need, so only the count can fail it. In the two-level row the
    // first level takes all 64 bytes, leaving the second nothing.
    const Row rows[] = {
        {"shorter than the header", PVRFileBuilder::v3(kV3RGBA8888, 4, 4, 1, 0, "").substr(0, 51), kAll},
        {"wrong version", badVersion, kAll},
        {"unknown pixel format", PVRFileBuilder::v3(0x0808080861626700ull, 4, 4, 1, 0, pixels), kAll},
        {"PVRTC without support", PVRFileBuilder::v3(kV3PVRTC4RGBA, 4, 4, 1, 0, pixels), kPlain},
        {"BGRA without support", PVRFileBuilder::v3(kV3BGRA8888, 4, 4, 1, 0, pixels), kPlain},
        {"no levels", PVRFileBuilder::v3(kV3RGBA8888, 4, 4, 0, 0, pixels), kAll},
        {"more than 16 levels", PVRFileBuilder::v3(kV3RGBA8888, 4, 4, 17, 0, PVRFileBuilder::pattern(4096)), kAll},
        {"no pixel data", PVRFileBuilder::v3(kV3RGBA8888, 4, 4, 1, 0, ""), kAll},
        {"metadata past the end", PVRFileBuilder::v3(kV3RGBA8888, 4, 4, 1, 0, "").substr(0, 48) +
                                      std::string("\xFF\xFF\xFF\xFF", 4) + pixels, kAll},
        {"metadata up to the end", PVRFileBuilder::v3(kV3RGBA8888, 4, 4, 1, 64, "").substr(0, 48) +
                                       std::string("\x40\0\0\0", 4) + pixels, kAll},
        {"a level past the end", PVRFileBuilder::v3(kV3RGBA8888, 4, 4, 2, 0, pixels), kAll},
        {"zero height", PVRFileBuilder::v3(kV3RGBA8888, 4, 0, 1, 0, pixels), kAll},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SGTexturePVR reader;
        EXPECT_FALSE(reader.unpackPVRv3Data(bytesOf(row.file), row.file.size(), row.caps));
        EXPECT_EQ(reader.getNumberOfMipmaps(), 0u);
    }
}

// Needs a current context. The texture stays bound afterwards, as the previous binding is not
// restored.
GLint minFilterOf(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
}

class PVRFile : public kxtest::GLTestContext {
protected:
    void SetUp() override {
        kxtest::GLTestContext::SetUp();
        // Loading a file takes the driver's abilities from this shared configuration, so it must
        // be filled in after the context exists.
        sg::SGConfiguration::sharedConfiguration()->gatherGLInfo();
    }

    kxtest::TempDir dir;
};

TEST_F(PVRFile, LoadsEveryLevelIntoATexture) {
    // The third level gets only 4 bytes, yet the load succeeds, because a 1 x 1 RGBA8888 upload
    // reads no more than that.
    const std::string pixels = PVRFileBuilder::pattern(84);
    const std::string path = dir.write("sheet.pvr", PVRFileBuilder::v2(4, 4, kCodeRGBA8888, pixels));
    // The setting is static and is read while a version 2 file loads, so it is switched on before
    // the load and off again once the texture is released, to keep it out of other tests.
    sg::SGTexture2D::setPVRv2PremultipliedAlpha(true);
    auto* texture = new sg::SGTexture2D();
    ASSERT_TRUE(texture->initWithPVRFile(path.c_str()));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), 4u);
    EXPECT_EQ(texture->getPixelsHigh(), 4u);
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_FLOAT_EQ(texture->getMaxT(), 1.0f);
    EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, 4.0f);
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getPixelFormat(), sg::kTexturePixelFormatRGBA8888);
    EXPECT_EQ(texture->getShaderProgram(), nullptr);
    // A filter that uses mipmaps suits this texture, as its levels go down to 1 x 1. The
    // single-level texture below must get GL_LINEAR, since GL treats a texture as incomplete when
    // its filter needs levels it does not have.
    EXPECT_EQ(minFilterOf(texture->getName()), GL_LINEAR_MIPMAP_NEAREST);
    // Rows come back bottom-up as GL stores them: the first file row is row 0.
    EXPECT_EQ(kxtest::PixelProbe::readTexture(texture->getName(), 4, 4), std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 64));
    texture->release();
    sg::SGTexture2D::setPVRv2PremultipliedAlpha(false);

    const std::string single = dir.write("one.pvr", PVRFileBuilder::v3(kV3RGBA8888, 4, 4, 1, 4, pixels.substr(0, 64)));
    auto* one = new sg::SGTexture2D();
    ASSERT_TRUE(one->initWithPVRFile(single.c_str()));
    EXPECT_FALSE(one->hasMipmaps());
    EXPECT_FALSE(one->hasPremultipliedAlpha());
    EXPECT_EQ(minFilterOf(one->getName()), GL_LINEAR);
    one->setNearestFilter();
    EXPECT_EQ(minFilterOf(one->getName()), GL_NEAREST);
    one->release();
}

TEST_F(PVRFile, ContainersAreChosenFromTheFileName) {
    const std::string file = PVRFileBuilder::v2(2, 2, kCodeA8, PVRFileBuilder::pattern(4));
    struct Row {
        const char* name;
        std::string bytes;
        bool loads;
    };
    // The ending of the file name picks the unpacker, whatever the case of its letters, and the
    // bytes are not sniffed: gzip data under a plain .pvr name fails, and so does a bare PVR under
    // .ccz.
    const Row rows[] = {
        {"plain.pvr", file, true},
        {"map.pvr.ccz", kxfix::CczWriter::plain(file), true},
        {"scrambled.pvr.ccz", kxfix::CczWriter::scrambled(file), true},
        {"MAP.PVR.GZ", kxfix::GzipWriter::compress(file), true},
        {"gzip-named-plain.pvr", kxfix::GzipWriter::compress(file), false},
        {"broken.pvr.ccz", file, false},
        {"empty.pvr", "", false},
        // Folder names never pick the container.
        {"folder.ccz/plain.pvr", file, true},
        {"folder.gz/plain.pvr", file, true},
        {"folder.pvr/inner.gz", kxfix::GzipWriter::compress(file), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.write(row.name, row.bytes);
        auto* texture = new sg::SGTexture2D();
        EXPECT_EQ(texture->initWithPVRFile(path.c_str()), row.loads);
        // The GL name must be set exactly when the load succeeds, so a refused file leaves no
        // texture behind.
        EXPECT_EQ(texture->getName() != 0, row.loads);
        texture->release();
    }
    auto* missing = new sg::SGTexture2D();
    EXPECT_FALSE(missing->initWithPVRFile(dir.file("missing.pvr").c_str()));
    missing->release();
}

TEST_F(PVRFile, UploadFailuresGiveNoTexture) {
    // Mesa's GLES2 has no PVRTC: the format lookup leaves the compressed rows out.
    ASSERT_FALSE(sg::SGConfiguration::sharedConfiguration()->supportsPVRTC());
    const std::string pvrtc = dir.write("c.pvr", PVRFileBuilder::v2(8, 8, kCodePVRTC4, PVRFileBuilder::pattern(32)));
    // A level cut short by the end of the data would make GL read past it.
    const std::string cut = dir.write("cut.pvr", PVRFileBuilder::v2(4, 4, kCodeRGBA8888, PVRFileBuilder::pattern(70)));
    // The cut file holds a full 64-byte first level and 6 of the 16 bytes of its 2 x 2 level. The
    // parser accepts that, so the refusal has to come before or during the upload.
    for (const std::string& path : {pvrtc, cut}) {
        SCOPED_TRACE(path);
        auto* texture = new sg::SGTexture2D();
        EXPECT_FALSE(texture->initWithPVRFile(path.c_str()));
        EXPECT_EQ(texture->getName(), 0u);
        texture->release();
    }

    // Upload of a reader parsed with PVRTC claimed: the driver rejects it.
    const std::string bytes = PVRFileBuilder::v2(8, 8, kCodePVRTC4, PVRFileBuilder::pattern(32));
    // The reader is reference counted, so it is made with new and given up with release. Its bytes
    // must outlive the upload attempt.
    auto* reader = new SGTexturePVR();
    ASSERT_TRUE(parse(*reader, bytes, kAll));
    EXPECT_FALSE(reader->createGLTexture());
    reader->release();
    // The failed upload must also clear the GL error it caused, otherwise a later glGetError call
    // would blame unrelated work.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PVRFile, EtcFilesNeverLoad) {
    // Six characters of tag and version plus ten zero bytes make up the 16 bytes of a PKM header,
    // with no picture data after it.
    const std::string path = dir.write("t.pkm", std::string("PKM 10") + std::string(10, '\0'));
    auto* reader = new sg::SGTextureETC();
    EXPECT_FALSE(reader->initWithFile(path.c_str()));
    EXPECT_EQ(reader->getName(), 0u);
    reader->release();

    auto* texture = new sg::SGTexture2D();
    // Null data reserves storage without pixels, which is enough to give the object a GL name and
    // a format. The failed ETC load must then leave both as they were, so a bad file does not
    // destroy a working texture.
    ASSERT_TRUE(texture->initWithData(nullptr, sg::kTexturePixelFormatA8, 2, 2, sg::SGSize(2, 2)));
    const GLuint name = texture->getName();
    EXPECT_FALSE(texture->initWithETCFile(path.c_str()));
    EXPECT_EQ(texture->getName(), name);
    EXPECT_EQ(texture->getPixelFormat(), sg::kTexturePixelFormatA8);
    texture->release();
}

}  // namespace
