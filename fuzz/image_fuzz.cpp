// The PNG and JPEG decoders on arbitrary bytes. The first byte picks a signature to put in front
// (none, PNG or JPEG) so that the decoders see more than their signature checks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/textures/SGImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    std::vector<std::uint8_t> bytes;
    switch (data[0] % 3) {
    case 1:
        bytes.assign(kPng, kPng + sizeof kPng);
        break;
    case 2:
        bytes.assign(kJpeg, kJpeg + sizeof kJpeg);
        break;
    default:
        break;
    }
    bytes.insert(bytes.end(), data + 1, data + size);
    if (bytes.empty()) {
        return 0;
    }
    sg::SGImage image;
    if (image.initWithImageData(bytes.data(), static_cast<long>(bytes.size()), sg::kFmtUnKnown)) {
        if (!image.getData() || image.getWidth() == 0 || image.getHeight() == 0 || !image.hasAlpha() ||
            image.getBitsPerComponent() != 8) {
            std::abort();
        }
        const unsigned char* pixels = image.getData();
        for (std::size_t i = 0; i < image.getDataLength(); i += 4) {
            // Premultiplied colours never exceed their alpha; opaque pictures are opaque.
            if (image.isPremultipliedAlpha() ? (pixels[i] > pixels[i + 3] || pixels[i + 1] > pixels[i + 3] ||
                                                pixels[i + 2] > pixels[i + 3])
                                             : pixels[i + 3] != 255) {
                std::abort();
            }
        }
    }
    // Raw data shorter than its stated size must be refused, never read past.
    sg::SGImage raw;
    if (raw.initWithImageData(data, static_cast<long>(size), sg::kFmtRawData, 4, 4, 8) != (size >= 64)) {
        std::abort();
    }
    return 0;
}
