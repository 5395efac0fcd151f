// The property-list reader on arbitrary bytes: parsed from memory and read from a file, then the
// engine dictionary written back and read again. The first byte picks a frame for the rest (none, an
// XML dictionary around it, or the binary header before it) so that the mapping is reached often.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/platform/SGFileUtils.h"

namespace {

std::string memoryFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create(name, 0);
    if (fd < 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("plist fuzz: memfd");
        std::abort();
    }
    static int kept = -1;
    if (kept >= 0) {
        close(kept);
    }
    kept = fd;
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader logs every refused input; keep the fuzzer's output readable.
    if (!std::freopen("/dev/null", "w", stdout)) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
    if (inputSize == 0) {
        return 0;
    }
    std::string framed(reinterpret_cast<const char*>(input + 1), inputSize - 1);
    switch (input[0] % 3) {
    case 1:
        framed = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>" + framed + "</dict></plist>";
        break;
    case 2:
        framed = "bplist00" + framed;
        break;
    default:
        break;
    }
    const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(framed.data());
    const std::size_t size = framed.size();
    sg::SGFileUtils* files = sg::SGFileUtils::sharedFileUtils();
    sg::SGDictionary* dict = files->createSGDictionaryWithData(data, size);
    if (dict) {
        if (dict->getReferenceCount() != 1) {
            std::abort();
        }
        static const std::string written = (std::filesystem::temp_directory_path() / ("kx-plist-fuzz-" + std::to_string(getpid()) + ".plist")).string();
        if (files->writeToFile(dict, written)) {
            sg::SGDictionary* again = files->createSGDictionaryWithContentsOfFile(written);
            if (!again || again->count() > dict->count()) {
                std::abort();
            }
            again->release();
        }
        unlink(written.c_str());
        dict->release();
    }
    const std::string path = memoryFile("kx-plist-fuzz", data, size);
    sg::SGArray* array = files->createSGArrayWithContentsOfFile(path);
    if (!array) {
        std::abort();
    }
    array->release();
    return 0;
}
