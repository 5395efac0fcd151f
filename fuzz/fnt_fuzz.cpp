// Arbitrary bytes read as a ".fnt" bitmap-font file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/labels/SGBMFontConfiguration.h"
#include "engine/base/SGPoolManager.h"

namespace {

// Reuses one in-memory file, emptied before each write so that a short input is not followed by
// the tail of a longer one.
std::string filePath(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("kx-fnt-fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("fnt fuzz: memfd");
        std::abort();
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = filePath(data, size);
    auto* font = new sg::SGBMFontConfiguration();
    // Even an empty or meaningless file must yield a character set rather than null, and its size
    // must match the definition table.
    const sg::SGBMFontConfiguration::CharacterSet* characters = font->parseConfigFile(path.c_str());
    if (characters == nullptr || characters->size() != font->getFontDefs().size()) {
        std::abort();
    }
    // Looks up each listed code to confirm that it has a definition stored under its own id.
    for (std::uint32_t code : *characters) {
        const sg::SGBMFontDef* def = font->getFontDef(code);
        if (def == nullptr || def->charID != code) {
            std::abort();
        }
    }
    // Runs after the last use of the set and the definitions, both of which were obtained from the
    // font. The pool is then popped once per input, so pooled objects do not build up over a long
    // run.
    font->release();
    sg::SGPoolManager::sharedPoolManager()->pop();
    return 0;
}
