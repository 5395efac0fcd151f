#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/SGObject.h"
#include "engine/platform/SGImageAlphaInfo.h"

namespace sg {

// Kind of an image file handed to the initialisers; chosen from the file name by the texture cache.
enum ImageFormat {
    kFmtJpg = 0,
    kFmtPng = 1,
    kFmtTiff = 2,
    kFmtWebp = 3,
    kFmtRawData = 4,
    kFmtUnKnown = 5
};

// A decoded picture as RGBA8888, rows top to bottom, owned by the image.
class SGImage : public SGObject {
public:
    // System version of the host platform as the alpha rule sees it.
    static constexpr int kPlatformSystemVersion = 5;

    // Empty image: no data, sizes 0, flags false.
    SGImage();
    // Frees the pixel data.
    ~SGImage() override;

    // Reads the whole file (through the file utilities, full path resolved) and decodes it with 8 bits
    // per component; false when the file cannot be read, is empty or does not decode, with one line
    // "cannot read PATH: REASON" on standard output. A picture with a side above the largest texture
    // size is refused from its header, before it is decoded.
    bool initWithImageFile(const char* path, ImageFormat format = kFmtPng);
    // Raw data (kFmtRawData) copies width x height x 4 bytes and needs width and height not 0 and
    // at least that many bytes; kFmtWebp is refused; every other kind is decoded by the platform,
    // which recognises PNG and JPEG by their content. On failure the image is left as it was.
    bool initWithImageData(const void* data, long length, ImageFormat format = kFmtUnKnown, int width = 0,
                           int height = 0, int bitsPerComponent = 8);

    unsigned short getWidth() const { return width; }
    unsigned short getHeight() const { return height; }
    int getBitsPerComponent() const { return bitsPerComponent; }
    // width x height x 4 bytes (R, G, B, A) or null.
    unsigned char* getData() const { return data; }
    std::size_t getDataLength() const { return static_cast<std::size_t>(width) * height * 4; }
    // True after every successful initialisation.
    bool hasAlpha() const { return alpha; }
    // True when a decoded picture had alpha; its colours are then premultiplied. False for raw data.
    bool isPremultipliedAlpha() const { return premultipliedAlpha; }

    // Whether the platform treats a picture with this alpha information as having alpha: below system
    // version 5 PremultipliedLast, PremultipliedFirst, Last, First and NoneSkipLast count, from 5 on only
    // the first four.
    static bool alphaInfoHasAlpha(SGImageAlphaInfo info, int systemVersion);

private:
    SGImage(const SGImage&) = delete;
    SGImage& operator=(const SGImage&) = delete;

    // why (when given) receives the reason of a failure.
    bool initWithPlatformData(const unsigned char* bytes, std::size_t length, std::string* why);
    void replaceData(unsigned char* newData, unsigned short newWidth, unsigned short newHeight, int bits,
                     bool premultiplied);

    unsigned short width;
    unsigned short height;
    int bitsPerComponent;
    // Owned; freed with delete[].
    unsigned char* data;
    bool alpha;
    bool premultipliedAlpha;
};

} // namespace sg
