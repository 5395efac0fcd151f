// The gzip, CCZ and base64 decoders on arbitrary bytes; the first byte picks the decoder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "engine/base/Base64Utils.h"
#include "engine/base/CompressedFileReader.h"

namespace {

std::string filePath(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("kx-compressed-fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("compressed fuzz: memfd");
        std::abort();
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

void checkResult(long length, unsigned char* out) {
    if ((length < 0) != (out == nullptr)) {
        std::abort();
    }
    if (length > 0) {
        // Touch the last byte so that a buffer shorter than the length shows.
        volatile unsigned char last = out[length - 1];
        (void)last;
    }
    std::free(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0] % 3;
    ++data;
    --size;
    unsigned char* out = nullptr;
    if (mode == 0) {
        const std::string path = filePath(data, size);
        checkResult(sg::CompressedFileReader::inflateGZipFile(path.c_str(), &out), out);
    } else if (mode == 1) {
        const std::string path = filePath(data, size);
        checkResult(sg::CompressedFileReader::inflateCCZFile(path.c_str(), &out), out);
    } else {
        // Exactly the room the decoder promises to need, so that any overrun is caught.
        std::vector<unsigned char> buffer(size / 4 * 3 + 2);
        std::size_t length = 0;
        sg::base64Decode(data, size, buffer.data(), &length);
        if (length > buffer.size()) {
            std::abort();
        }
        const std::size_t decoded = sg::Base64Utils::decode(data, size, &out);
        if (out && decoded > size / 4 * 3 + size % 4 * 3 / 4 + 1) {
            std::abort();
        }
        delete[] out;
    }
    return 0;
}
