/*
 * Turns PNG or JPEG bytes into a picture by asking each backend in turn whether it knows the
 * signature. The first that does settles the outcome: its header is read, the size checked against
 * the limits, and only then are the pixels decoded.
 */
#include "engine/platform/SGImageDecoder.h"

#include "engine/platform/image/SGJPEGImageDecoder.h"
#include "engine/platform/image/SGPNGImageDecoder.h"

namespace sg {

bool SGImageDecoder::decodeAny(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out,
                               std::uint32_t maxSide, std::string* why) {
    // Emptied before any check, so no failure leaves the caller an earlier picture.
    out = SGDecodedImage();
    const auto fail = [why](const std::string& reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    if (!bytes || length == 0) {
        return fail("empty file");
    }
    static const SGPNGImageDecoder png;
    static const SGJPEGImageDecoder jpeg;
    const SGImageDecoder* const backends[] = {&png, &jpeg};
    for (const SGImageDecoder* backend : backends) {
        if (!backend->recognizes(bytes, length)) {
            continue;
        }
        const std::string name = backend->formatName();
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        if (!backend->readSize(bytes, length, width, height)) {
            return fail("damaged " + name + " header");
        }
        const std::string size = name + " of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        if (width == 0 || height == 0) {
            return fail(size);
        }
        // A tiny file may claim a huge picture: refused before its pixels cost any time or memory.
        if (width > maxSide || height > maxSide) {
            return fail(size + " is larger than the largest texture (" + std::to_string(maxSide) + " pixels a side)");
        }
        // Multiplied in 64 bits, as two 32-bit sides can overflow. At the default maxSide this
        // never refuses, since 8192 x 8192 equals the limit; with a maxSide of 16384, a 16384 x
        // 8192 picture stops here.
        if (static_cast<std::uint64_t>(width) * height > kMaxPixels) {
            return fail(size + " is more than " + std::to_string(kMaxPixels) + " pixels");
        }
        if (backend->decode(bytes, length, out)) {
            return true;
        }
        // Drops whatever the backend may have filled in before it failed.
        out = SGDecodedImage();
        return fail("damaged " + name + " data");
    }
    return fail(kNotAPicture);
}

} // namespace sg
