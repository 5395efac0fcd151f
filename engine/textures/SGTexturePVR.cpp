/*
 * Turns a PVR file, plain or packed as .ccz or .gz, into a GL texture with its mipmap levels.
 * initWithContentsOfFile reads the whole file, clears the old state, lets the version 2 or version
 * 3 parser record format, size and levels, and then has createGLTexture upload them. The parsers
 * keep pointers into the file's bytes instead of copies, so the bytes must outlive the upload, and
 * the pointers are cleared once the bytes are freed.
 */
#include "engine/textures/SGTexturePVR.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/CompressedFileReader.h"
#include "engine/gl/GLStateCache.h"
#include "engine/director/SGConfiguration.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

// GL values of the formats the core headers do not name.
constexpr GLenum kGLBGRA = 0x80E1;
constexpr GLenum kGLCompressedRGBPVRTC4 = 0x8C00;
constexpr GLenum kGLCompressedRGBPVRTC2 = 0x8C01;
constexpr GLenum kGLCompressedRGBAPVRTC4 = 0x8C02;
constexpr GLenum kGLCompressedRGBAPVRTC2 = 0x8C03;

// Tags are compared after readU32, which puts the first byte lowest: the bytes 50 56 52 21 become
// 0x21525650.
constexpr std::uint32_t kPVRv2Tag = 0x21525650;      // "PVR!"
constexpr std::uint32_t kPVRv3Version = 0x03525650;  // "PVR" 3
// Largest 64-bit value; it stands for a product too big to represent.
constexpr std::uint64_t kNoLimit = ~static_cast<std::uint64_t>(0);
constexpr int kMaxPVRDrainedErrors = 32;

// Each value is the row number in kDescriptions, so both must keep the same order.
enum DescriptionIndex {
    kBGRA8888,
    kRGBA8888,
    kRGBA4444,
    kRGBA5551,
    kRGB565,
    kRGB888,
    kA8,
    kI8,
    kAI88,
    kPVRTC2RGB,
    kPVRTC2RGBA,
    kPVRTC4RGB,
    kPVRTC4RGBA,
};

// Compressed rows have 0 for format and type because glCompressedTexImage2D takes neither. The
// BGRA row shares its pixel format with the RGBA one, so the two can only be told apart by the row
// itself.
constexpr PVRFormatDescription kDescriptions[] = {
    {GL_RGBA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, true, kTexturePixelFormatRGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kTexturePixelFormatRGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kTexturePixelFormatRGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kTexturePixelFormatRGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kTexturePixelFormatRGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kTexturePixelFormatRGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kTexturePixelFormatA8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kTexturePixelFormatI8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, kTexturePixelFormatAI88},
    {kGLCompressedRGBPVRTC2, 0, 0, 2, true, false, kTexturePixelFormatPVRTC2},
    {kGLCompressedRGBAPVRTC2, 0, 0, 2, true, true, kTexturePixelFormatPVRTC2},
    {kGLCompressedRGBPVRTC4, 0, 0, 4, true, false, kTexturePixelFormatPVRTC4},
    {kGLCompressedRGBAPVRTC4, 0, 0, 4, true, true, kTexturePixelFormatPVRTC4},
};

struct V2Format {
    std::uint32_t code;
    DescriptionIndex description;
};

// Searched in order; the last two rows only with PVRTC support.
constexpr V2Format kV2Formats[] = {
    {0x1A, kBGRA8888}, {0x12, kRGBA8888}, {0x10, kRGBA4444}, {0x11, kRGBA5551},   {0x13, kRGB565},
    {0x15, kRGB888},   {0x1B, kA8},       {0x16, kI8},       {0x17, kAI88},       {0x18, kPVRTC2RGBA},
    {0x19, kPVRTC4RGBA},
};
// Number of leading rows searched without PVRTC support. A new uncompressed format must go before
// the PVRTC rows and raise this count, or drivers without PVRTC would not find it.
constexpr std::size_t kV2RowsWithoutPVRTC = 9;

// The whole 64-bit header field is compared. 0 is a real code here, so a zero field matches a
// PVRTC row when PVRTC is supported.
struct V3Format {
    std::uint64_t pixelFormat;
    DescriptionIndex description;
};

// Searched in order; the last four rows only with PVRTC support.
constexpr V3Format kV3Formats[] = {
    {0x0808080861726762ull, kBGRA8888}, {0x0808080861626772ull, kRGBA8888}, {0x0404040461626772ull, kRGBA4444},
    {0x0105050561626772ull, kRGBA5551}, {0x0005060500626772ull, kRGB565},   {0x0008080800626772ull, kRGB888},
    {0x0000000800000061ull, kA8},       {0x000000080000006Cull, kI8},       {0x000008080000616Cull, kAI88},
    {0, kPVRTC2RGB},                    {1, kPVRTC2RGBA},                   {2, kPVRTC4RGB},
    {3, kPVRTC4RGBA},
};
constexpr std::size_t kV3RowsWithoutPVRTC = 9;

// Assembling single bytes makes the result independent of the host's byte order and of the
// alignment of p. The casts come before the shifts because a byte of 0x80 or more shifted by 24
// would overflow an int.
std::uint32_t readU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t readU64(const unsigned char* p) {
    return static_cast<std::uint64_t>(readU32(p)) | (static_cast<std::uint64_t>(readU32(p + 4)) << 32);
}

// Clearing the lowest set bit must leave nothing: 8 & 7 is 0, while 12 & 11 is 8.
bool isPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Next mipmap side, rounded down but never below 1: 5, 2, 1, 1.
std::uint32_t halve(std::uint32_t value) { return value > 1 ? value / 2 : 1; }

// Tests by division before multiplying, since a wrapped product could look like a small,
// acceptable size.
std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kNoLimit / a) {
        return kNoLimit;
    }
    return a * b;
}

// The part of the path after its last '/', lower-cased.
std::string lowerCaseFileName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    std::string name(slash != nullptr ? slash + 1 : path);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// Clears errors left by earlier GL calls, which createGLTexture would otherwise take for its own.
// The limit ends the loop even if glGetError keeps returning errors.
void drainPVRGLErrors() {
    for (int i = 0; i < kMaxPVRDrainedErrors && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

SGTexturePVR::Capabilities SGTexturePVR::Capabilities::fromConfiguration() {
    const SGConfiguration* configuration = SGConfiguration::sharedConfiguration();
    // The braces fill the members by position, so this order must follow their declaration.
    return Capabilities{configuration->supportsNPOT(), configuration->supportsPVRTC(),
                        configuration->supportsBGRA8888()};
}

SGTexturePVR::SGTexturePVR()
    : m_mipmaps(),
      m_numberOfMipmaps(0),
      m_width(0),
      m_height(0),
      m_name(0),
      m_retainName(false),
      m_format(kTexturePixelFormatRGBA8888),
      m_formatDescription(nullptr),
      m_capabilities{false, false, false} {}

SGTexturePVR::~SGTexturePVR() {
    if (!m_retainName) {
        deleteName();
    }
}

void SGTexturePVR::deleteName() {
    if (m_name != 0) {
        deleteTexture(m_name);
        m_name = 0;
    }
}

// A retained name is only forgotten, not deleted, so the GL texture survives for whoever still
// uses it. Clearing m_retainName makes this object the owner of the next name it creates.
void SGTexturePVR::reset() {
    if (!m_retainName) {
        deleteName();
    }
    m_name = 0;
    m_retainName = false;
    m_formatDescription = nullptr;
    m_format = kTexturePixelFormatRGBA8888;
    m_numberOfMipmaps = 0;
    m_width = 0;
    m_height = 0;
    for (Mipmap& mipmap : m_mipmaps) {
        mipmap = Mipmap{nullptr, 0};
    }
}

// Appends one level without copying its bytes. A full table, an empty level or a length beyond the
// 32-bit field is refused, and the parsers then drop the levels gathered so far.
bool SGTexturePVR::addMipmap(const unsigned char* address, std::uint64_t length) {
    if (m_numberOfMipmaps >= kMaxMipmaps || length == 0 || length > UINT32_MAX) {
        return false;
    }
    m_mipmaps[m_numberOfMipmaps++] = Mipmap{address, static_cast<std::uint32_t>(length)};
    return true;
}

// Bytes a level takes in the file. PVRTC stores blocks of 4x4 pixels at 4 bits or 8x4 at 2 bits, 8
// bytes either way, and at least 2 by 2 blocks: a 4x4 level at 4 bits has one block by its size
// but counts as four, 32 bytes.
std::uint64_t SGTexturePVR::levelByteCount(TexturePixelFormat format, std::uint32_t width, std::uint32_t height) {
    std::uint64_t blocksWide = width;
    std::uint64_t blocksHigh = height;
    std::uint64_t blockPixels = 1;
    if (format == kTexturePixelFormatPVRTC4) {
        blocksWide = width / 4;
        blocksHigh = height / 4;
        blockPixels = 16;
    } else if (format == kTexturePixelFormatPVRTC2) {
        blocksWide = width / 8;
        blocksHigh = height / 4;
        blockPixels = 32;
    }
    blocksWide = blocksWide < 2 ? 2 : blocksWide;
    blocksHigh = blocksHigh < 2 ? 2 : blocksHigh;
    const std::uint64_t blockBytes = blockPixels * bitsPerPixelForFormat(format) / 8;
    return saturatingMultiply(saturatingMultiply(blocksWide, blocksHigh), blockBytes);
}

// The tags lie at different offsets, 44 for version 2 and 0 for version 3, so each parser
// recognises its own files and the second runs only if the first refuses.
bool SGTexturePVR::unpackPVRData(const unsigned char* data, std::size_t length, const Capabilities& capabilities) {
    return unpackPVRv2Data(data, length, capabilities) || unpackPVRv3Data(data, length, capabilities);
}

bool SGTexturePVR::unpackPVRv2Data(const unsigned char* data, std::size_t length) {
    return unpackPVRv2Data(data, length, Capabilities::fromConfiguration());
}

bool SGTexturePVR::unpackPVRv2Data(const unsigned char* data, std::size_t length,
                                   const Capabilities& capabilities) {
    if (data == nullptr || length < kHeaderLength || readU32(data + 44) != kPVRv2Tag) {
        return false;
    }
    const std::uint32_t height = readU32(data + 4);
    const std::uint32_t width = readU32(data + 8);
    const std::uint32_t flags = readU32(data + 16);
    const std::uint32_t dataLength = readU32(data + 20);
    if (width == 0 || height == 0) {
        return false;
    }
    if (!capabilities.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        return false;
    }

    // Only the low byte of the flags selects the format; the other bits are ignored.
    const std::uint32_t code = flags & 0xFF;
    const std::size_t rows = capabilities.pvrtc ? sizeof(kV2Formats) / sizeof(kV2Formats[0]) : kV2RowsWithoutPVRTC;
    const PVRFormatDescription* description = nullptr;
    for (std::size_t i = 0; i < rows; ++i) {
        if (kV2Formats[i].code == code) {
            description = &kDescriptions[kV2Formats[i].description];
            break;
        }
    }
    if (description == nullptr) {
        return false;
    }
    // The pixel data must be present and lie inside the file.
    if (dataLength == 0 || dataLength > length - kHeaderLength) {
        return false;
    }
    // Compares the row, not the pixel format, because BGRA and RGBA data share
    // kTexturePixelFormatRGBA8888.
    if (description == &kDescriptions[kBGRA8888] && !capabilities.bgra8888) {
        return false;
    }

    // Members change only after all header checks have passed, so a refused header leaves them as
    // they were.
    m_numberOfMipmaps = 0;
    m_capabilities = capabilities;
    m_formatDescription = description;
    m_format = description->pixelFormat;
    m_width = width;
    m_height = height;

    const unsigned char* bytes = data + kHeaderLength;
    std::uint64_t offset = 0;
    std::uint32_t w = width;
    std::uint32_t h = height;
    // The number of levels follows from the data length, not from a header field. For 4x4 RGBA8888
    // with 84 bytes the levels take 64 and 16 bytes; the 1x1 level is computed as 16 but cut to
    // the 4 that remain, which ends the loop.
    while (offset < dataLength) {
        const std::uint64_t remaining = dataLength - offset;
        const std::uint64_t levelBytes = levelByteCount(m_format, w, h);
        const std::uint64_t levelLength = levelBytes < remaining ? levelBytes : remaining;
        if (!addMipmap(bytes + offset, levelLength)) {
            m_numberOfMipmaps = 0;
            return false;
        }
        offset += levelLength;
        w = halve(w);
        h = halve(h);
    }
    return true;
}

bool SGTexturePVR::unpackPVRv3Data(const unsigned char* data, std::size_t length) {
    return unpackPVRv3Data(data, length, Capabilities::fromConfiguration());
}

bool SGTexturePVR::unpackPVRv3Data(const unsigned char* data, std::size_t length,
                                   const Capabilities& capabilities) {
    if (data == nullptr || length < kHeaderLength || readU32(data) != kPVRv3Version) {
        return false;
    }
    const std::uint64_t pixelFormat = readU64(data + 8);
    const std::size_t rows = capabilities.pvrtc ? sizeof(kV3Formats) / sizeof(kV3Formats[0]) : kV3RowsWithoutPVRTC;
    const PVRFormatDescription* description = nullptr;
    for (std::size_t i = 0; i < rows; ++i) {
        if (kV3Formats[i].pixelFormat == pixelFormat) {
            description = &kDescriptions[kV3Formats[i].description];
            break;
        }
    }
    if (description == nullptr) {
        return false;
    }
    if (description == &kDescriptions[kBGRA8888] && !capabilities.bgra8888) {
        return false;
    }

    const std::uint32_t height = readU32(data + 24);
    const std::uint32_t width = readU32(data + 28);
    const std::uint32_t mipmapCount = readU32(data + 44);
    // The pixels start after the header and a block whose size is stored at offset 48. The sum is
    // 64-bit, so a huge size cannot wrap round and pass the check against length.
    const std::uint64_t dataOffset = kHeaderLength + static_cast<std::uint64_t>(readU32(data + 48));
    if (width == 0 || height == 0 || mipmapCount == 0 || mipmapCount > kMaxMipmaps || dataOffset >= length) {
        return false;
    }

    m_numberOfMipmaps = 0;
    m_capabilities = capabilities;
    m_formatDescription = description;
    m_format = description->pixelFormat;
    m_width = width;
    m_height = height;

    std::uint64_t offset = dataOffset;
    std::uint32_t w = width;
    std::uint32_t h = height;
    // Here the header gives the number of levels. If the data runs out before a level starts, its
    // length is 0, addMipmap refuses it and the whole file fails; bytes after the last level are
    // ignored.
    for (std::uint32_t i = 0; i < mipmapCount; ++i) {
        const std::uint64_t remaining = offset < length ? length - offset : 0;
        const std::uint64_t levelBytes = levelByteCount(m_format, w, h);
        const std::uint64_t levelLength = levelBytes < remaining ? levelBytes : remaining;
        if (!addMipmap(data + offset, levelLength)) {
            m_numberOfMipmaps = 0;
            return false;
        }
        offset += levelLength;
        w = halve(w);
        h = halve(h);
    }
    return true;
}

bool SGTexturePVR::createGLTexture() {
    // No levels counts as success with nothing created, so the result of unpacking has to be
    // checked first.
    if (m_numberOfMipmaps == 0) {
        return true;
    }
    // GL takes sizes as signed ints, so larger sides would turn negative in the casts below.
    if (m_formatDescription == nullptr || m_width > INT_MAX || m_height > INT_MAX) {
        return false;
    }
    const PVRFormatDescription& description = *m_formatDescription;
    if (description.compressed && !m_capabilities.pvrtc) {
        return false;
    }
    deleteName();
    drainPVRGLErrors();

    // Rows are packed without padding. With the default alignment of 4, GL would read 12 bytes for
    // each 9-byte row of a 3-pixel RGB888 level.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_name);
    bindTexture2D(m_name);
    // A mipmap filter on a texture with a single level would leave it incomplete, and it would
    // sample as black, unless that level is 1x1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_numberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Core OpenGL ES 2.0 requires clamping to the edge for sides that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    std::uint32_t w = m_width;
    std::uint32_t h = m_height;
    for (std::uint32_t i = 0; i < m_numberOfMipmaps; ++i) {
        const Mipmap& mipmap = m_mipmaps[i];
        const GLint level = static_cast<GLint>(i);
        if (description.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, description.internalFormat, static_cast<GLsizei>(w),
                                   static_cast<GLsizei>(h), 0, static_cast<GLsizei>(mipmap.length), mipmap.address);
        } else {
            // GL reads every pixel of the level: a level cut short by the end of the data fails.
            const std::uint64_t needed =
                saturatingMultiply(saturatingMultiply(w, h), description.bitsPerPixel) / 8;
            // A 2x2 RGB565 level needs 2 * 2 * 16 / 8 = 8 bytes. A saturated product divided by 8
            // still exceeds any 32-bit length, so it fails here too. On failure the name stays in
            // m_name for the destructor or the next reset() to delete.
            if (mipmap.length < needed) {
                return false;
            }
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(description.internalFormat),
                         static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, description.format, description.type,
                         mipmap.address);
        }
        if (glGetError() != GL_NO_ERROR) {
            return false;
        }
        w = halve(w);
        h = halve(h);
    }
    return true;
}

bool SGTexturePVR::initWithContentsOfFile(const char* path) {
    if (path == nullptr) {
        return false;
    }
    const std::string name = lowerCaseFileName(path);
    unsigned char* data = nullptr;
    std::size_t length = 0;
    // Remembers which allocator the buffer came from: inflated data is freed with std::free, data
    // from getFileData with delete[].
    bool allocatedWithMalloc = true;
    // ".ccz" is tested first, so a name containing both extensions is read as CCZ.
    if (name.find(".ccz") != std::string::npos || name.find(".gz") != std::string::npos) {
        const long inflated = name.find(".ccz") != std::string::npos
                                  ? CompressedFileReader::inflateCCZFile(path, &data)
                                  : CompressedFileReader::inflateGZipFile(path, &data);
        if (inflated < 0) {
            std::free(data);
            return false;
        }
        length = static_cast<std::size_t>(inflated);
    } else {
        allocatedWithMalloc = false;
        data = SGFileUtils::sharedFileUtils()->getFileData(path, "rb", &length);
    }
    if (data == nullptr || length == 0) {
        SGLog::print("cannot read %s: missing, empty, not a regular file or a damaged compressed file", path);
        if (allocatedWithMalloc) {
            std::free(data);
        } else {
            delete[] data;
        }
        return false;
    }

    // Done only once the bytes are in hand, so a file that cannot be read leaves the previous
    // texture in place.
    reset();
    const Capabilities capabilities = Capabilities::fromConfiguration();
    const int maxSide = SGConfiguration::sharedConfiguration()->getMaxTextureSize();
    bool loaded = unpackPVRData(data, length, capabilities);
    if (!loaded) {
        SGLog::print("cannot read %s: damaged PVR data or a PVR format this driver does not take", path);
    } else if (maxSide > 0 && (m_width > static_cast<std::uint32_t>(maxSide) ||
                               m_height > static_cast<std::uint32_t>(maxSide))) {
        // Refused from the header: no side may exceed the largest texture the driver takes.
        SGLog::print("cannot read %s: PVR of %u x %u pixels is larger than the largest texture (%d pixels a side)",
                     path, m_width, m_height, maxSide);
        m_numberOfMipmaps = 0;
        loaded = false;
    } else if (!createGLTexture()) {
        SGLog::print("cannot read %s: the driver refused the PVR texture", path);
        loaded = false;
    }

    // GL has copied the pixels by the time the upload calls return, so the buffer can go whether
    // or not loading succeeded.
    if (allocatedWithMalloc) {
        std::free(data);
    } else {
        delete[] data;
    }
    // The addresses pointed into the freed buffer. Level count and lengths stay, but another
    // upload needs the data unpacked again.
    for (Mipmap& mipmap : m_mipmaps) {
        mipmap.address = nullptr;
    }
    return loaded;
}

}  // namespace sg
