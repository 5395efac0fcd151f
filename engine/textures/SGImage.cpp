/*
 * Turns picture files, encoded bytes or raw RGBA bytes into one RGBA8888 buffer owned by the
 * image. A file is read whole and, like encoded bytes in memory, goes to the platform decoder; the
 * decoded pixels are checked, then premultiplied or made opaque in a new buffer. Raw bytes are
 * only checked for length and copied. Both routes end in replaceData, reached once the new buffer
 * is complete, so a failed call leaves the earlier picture in place.
 */
#include "engine/textures/SGImage.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "engine/director/SGConfiguration.h"
#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGImageDecoder.h"
#include "engine/base/SGLog.h"

namespace sg {

SGImage::SGImage()
    : width(0), height(0), bitsPerComponent(0), data(nullptr), alpha(false), premultipliedAlpha(false) {}

SGImage::~SGImage() {
    delete[] data;
}

bool SGImage::alphaInfoHasAlpha(SGImageAlphaInfo info, int systemVersion) {
    switch (info) {
    case SGImageAlphaInfo::PremultipliedLast:
    case SGImageAlphaInfo::PremultipliedFirst:
    case SGImageAlphaInfo::Last:
    case SGImageAlphaInfo::First:
        return true;
    // Decoding passes kPlatformSystemVersion, which is 5, so the test 5 < 5 fails and such a
    // picture is treated as opaque.
    case SGImageAlphaInfo::NoneSkipLast:
        return systemVersion < 5;
    default:
        return false;
    }
}

// Takes ownership of newData, which must come from new[] because the next call or the destructor
// frees it with delete[]. The alpha flag goes up even for opaque pictures, since the stored layout
// has a fourth byte either way; only premultiplied tells the two cases apart.
void SGImage::replaceData(unsigned char* newData, unsigned short newWidth, unsigned short newHeight, int bits,
                          bool premultiplied) {
    delete[] data;
    data = newData;
    width = newWidth;
    height = newHeight;
    bitsPerComponent = bits;
    alpha = true;
    premultipliedAlpha = premultiplied;
}

bool SGImage::initWithImageFile(const char* path, ImageFormat format) {
    if (!path) {
        return false;
    }
    SGFileUtils* files = SGFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(path);
    std::size_t size = 0;
    unsigned char* bytes = files->getFileData(fullPath.c_str(), "rb", &size);
    std::string why;
    bool ok = false;
    // The read gives no reason for a failure, so stat is asked afterwards, just to word the
    // message.
    if (!bytes) {
        struct stat info;
        why = ::stat(files->pathToOpen(fullPath).c_str(), &info) != 0 ? "no such file"
              : !S_ISREG(info.st_mode)              ? "not a regular file"
                                                    : "the file cannot be read";
    } else if (size == 0) {
        // The size must fit in a long because initWithImageData takes its length as one.
        why = "empty file";
    } else if (size > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        why = "file too large";
    } else if (format == kFmtWebp) {
        why = "WebP pictures are not decoded";
    } else if (format == kFmtRawData) {
        // A raw file carries no dimensions, so 0 x 0 is passed and the call is refused; the reason
        // set next is printed for that refusal.
        ok = initWithImageData(bytes, static_cast<long>(size), format, 0, 0, 8);
        why = "raw data has no size";
    } else {
        ok = initWithPlatformData(bytes, size, &why);
        // The format does not steer the decoding, it only sharpens this message: a JPEG opened as
        // kFmtPng still goes to the same decoder.
        if (!ok && why == SGImageDecoder::kNotAPicture && (format == kFmtPng || format == kFmtJpg)) {
            why = format == kFmtPng ? "not a PNG" : "not a JPEG";
        }
    }
    delete[] bytes;
    if (!ok) {
        // The one line that names the picture a piece of the game goes without.
        SGLog::print("cannot read %s: %s", fullPath.c_str(), why.c_str());
    }
    return ok;
}

bool SGImage::initWithImageData(const void* bytes, long length, ImageFormat format, int w, int h,
                                int bitsPerComponentIn) {
    if (!bytes || length <= 0) {
        return false;
    }
    if (format == kFmtWebp) {
        return false;
    }
    if (format == kFmtRawData) {
        if (w <= 0 || h <= 0 || w > std::numeric_limits<unsigned short>::max() ||
            h > std::numeric_limits<unsigned short>::max()) {
            return false;
        }
        // Four bytes a pixel: a 2 x 3 picture needs 24. Longer input is accepted and its tail
        // ignored.
        const std::size_t needed = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        // Fewer bytes than the picture needs would be read past their end.
        if (static_cast<unsigned long>(length) < needed) {
            return false;
        }
        unsigned char* copy = new (std::nothrow) unsigned char[needed];
        if (!copy) {
            return false;
        }
        std::memcpy(copy, bytes, needed);
        replaceData(copy, static_cast<unsigned short>(w), static_cast<unsigned short>(h), bitsPerComponentIn,
                    false);
        return true;
    }
    return initWithPlatformData(static_cast<const unsigned char*>(bytes), static_cast<std::size_t>(length), nullptr);
}

bool SGImage::initWithPlatformData(const unsigned char* bytes, std::size_t length, std::string* why) {
    // No side may exceed the largest texture the driver takes; before the driver is asked, the
    // decoder's own limit holds.
    const int maxTextureSize = SGConfiguration::sharedConfiguration()->getMaxTextureSize();
    const std::uint32_t maxSide =
        maxTextureSize > 0 ? static_cast<std::uint32_t>(maxTextureSize) : SGImageDecoder::kDefaultMaxSide;
    SGDecodedImage decoded;
    if (!SGImageDecoder::decodeAny(bytes, length, decoded, maxSide, why)) {
        return false;
    }
    // The sides are stored as unsigned short, so 65536 is refused here even if the driver would
    // take it. The exact pixel count lets the loop below step four bytes at a time without running
    // past either buffer.
    if (decoded.width == 0 || decoded.height == 0 ||
        decoded.width > std::numeric_limits<unsigned short>::max() ||
        decoded.height > std::numeric_limits<unsigned short>::max() ||
        decoded.pixels.size() != static_cast<std::size_t>(decoded.width) * decoded.height * 4) {
        if (why) {
            *why = "picture too large";
        }
        return false;
    }
    const bool withAlpha = alphaInfoHasAlpha(decoded.alphaInfo, kPlatformSystemVersion);
    const std::size_t size = decoded.pixels.size();
    unsigned char* bitmap = new (std::nothrow) unsigned char[size];
    if (!bitmap) {
        if (why) {
            *why = "out of memory";
        }
        return false;
    }
    const std::uint8_t* source = decoded.pixels.data();
    for (std::size_t i = 0; i < size; i += 4) {
        if (withAlpha) {
            // Drawn into a premultiplied RGBA bitmap: each colour scaled by alpha, rounded.
            const unsigned a = source[i + 3];
            // Adding 127 before dividing by 255 rounds to the nearest value: 150 at alpha 129
            // gives 19350 / 255 = 75.88, stored as 76. Alpha 255 keeps a colour unchanged and
            // alpha 0 makes it 0.
            bitmap[i] = static_cast<unsigned char>((source[i] * a + 127) / 255);
            bitmap[i + 1] = static_cast<unsigned char>((source[i + 1] * a + 127) / 255);
            bitmap[i + 2] = static_cast<unsigned char>((source[i + 2] * a + 127) / 255);
            bitmap[i + 3] = static_cast<unsigned char>(a);
        } else {
            // Drawn as RGB with the fourth byte skipped: colours as they are, the skipped byte opaque.
            bitmap[i] = source[i];
            bitmap[i + 1] = source[i + 1];
            bitmap[i + 2] = source[i + 2];
            bitmap[i + 3] = 255;
        }
    }
    // The colours were scaled only when withAlpha held, so the same flag records them as
    // premultiplied.
    replaceData(bitmap, static_cast<unsigned short>(decoded.width), static_cast<unsigned short>(decoded.height), 8,
                withAlpha);
    return true;
}

} // namespace sg
