// The PVR header and level parse on arbitrary bytes (no GL); the first byte picks the capabilities.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/textures/SGTexturePVR.h"

// A refused file ends the run early; an accepted one must have a format, a nonzero size and levels
// that lie wholly inside the bytes after the header, or the process aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // Bits 0 to 2 each switch one capability, so 0x07 turns on all three.
    const sg::SGTexturePVR::Capabilities capabilities{(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0};
    // An exact-size copy, so that any read past the file shows.
    const std::vector<unsigned char> file(data + 1, data + size);
    const unsigned char* begin = file.data();
    const unsigned char* end = begin + file.size();

    sg::SGTexturePVR reader;
    if (!reader.unpackPVRData(begin, file.size(), capabilities)) {
        return 0;
    }
    if (reader.getNumberOfMipmaps() == 0 || reader.getNumberOfMipmaps() > sg::SGTexturePVR::kMaxMipmaps ||
        reader.getFormatDescription() == nullptr || reader.getWidth() == 0 || reader.getHeight() == 0) {
        std::abort();
    }
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < reader.getNumberOfMipmaps(); ++i) {
        const sg::SGTexturePVR::Mipmap& mipmap = reader.getMipmap(i);
        // The address is compared with end before the subtraction, since a negative distance cast
        // to size_t would pass as huge.
        if (mipmap.length == 0 || mipmap.address < begin + sg::SGTexturePVR::kHeaderLength ||
            mipmap.address > end || static_cast<std::size_t>(end - mipmap.address) < mipmap.length) {
            std::abort();
        }
        // Volatile keeps this otherwise unused read from being optimised away.
        volatile unsigned char last = mipmap.address[mipmap.length - 1];
        (void)last;
        total += mipmap.length;
    }
    // Levels that each fit may still overlap; a sum above the file size exposes that.
    if (total > file.size()) {
        std::abort();
    }
    return 0;
}
