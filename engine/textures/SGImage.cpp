#include "engine/textures/SGImage.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGImageDecoder.h"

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
    case SGImageAlphaInfo::NoneSkipLast:
        return systemVersion < 5;
    default:
        return false;
    }
}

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
    if (!bytes) {
        return false;
    }
    bool ok = false;
    if (size > 0 && size <= static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        ok = initWithImageData(bytes, static_cast<long>(size), format, 0, 0, 8);
    }
    delete[] bytes;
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
    return initWithPlatformData(static_cast<const unsigned char*>(bytes), static_cast<std::size_t>(length));
}

bool SGImage::initWithPlatformData(const unsigned char* bytes, std::size_t length) {
    SGDecodedImage decoded;
    if (!SGImageDecoder::decodeAny(bytes, length, decoded)) {
        return false;
    }
    if (decoded.width == 0 || decoded.height == 0 ||
        decoded.width > std::numeric_limits<unsigned short>::max() ||
        decoded.height > std::numeric_limits<unsigned short>::max() ||
        decoded.pixels.size() != static_cast<std::size_t>(decoded.width) * decoded.height * 4) {
        return false;
    }
    const bool withAlpha = alphaInfoHasAlpha(decoded.alphaInfo, kPlatformSystemVersion);
    const std::size_t size = decoded.pixels.size();
    unsigned char* bitmap = new (std::nothrow) unsigned char[size];
    if (!bitmap) {
        return false;
    }
    const std::uint8_t* source = decoded.pixels.data();
    for (std::size_t i = 0; i < size; i += 4) {
        if (withAlpha) {
            // Drawn into a premultiplied RGBA bitmap: each colour scaled by alpha, rounded.
            const unsigned a = source[i + 3];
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
    replaceData(bitmap, static_cast<unsigned short>(decoded.width), static_cast<unsigned short>(decoded.height), 8,
                withAlpha);
    return true;
}

} // namespace sg
