#include "engine/platform/SGImageDecoder.h"

#include "engine/platform/image/SGJPEGImageDecoder.h"
#include "engine/platform/image/SGPNGImageDecoder.h"

namespace sg {

bool SGImageDecoder::decodeAny(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out) {
    out = SGDecodedImage();
    if (!bytes || length == 0) {
        return false;
    }
    static const SGPNGImageDecoder png;
    static const SGJPEGImageDecoder jpeg;
    const SGImageDecoder* const backends[] = {&png, &jpeg};
    for (const SGImageDecoder* backend : backends) {
        if (backend->recognizes(bytes, length)) {
            if (backend->decode(bytes, length, out)) {
                return true;
            }
            out = SGDecodedImage();
            return false;
        }
    }
    return false;
}

} // namespace sg
