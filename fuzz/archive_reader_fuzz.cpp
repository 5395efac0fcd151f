// Arbitrary bytes as a game archive: open it, walk it and read every entry with a password.
// An input whose first byte is odd patches a valid archive instead (offset, offset, xor triples),
// so that damage deep inside real entries is reached.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "description/store/KXArchiveReader.h"
#include "tools/fixtures/ZipWriter.h"

namespace {

const char* const kPassword = "fuzz-password";

// Built once and then shared by every input. The 300 lines all carry different numbers, because
// 7919 and 1000 have no common factor.
const std::string& templateArchive() {
    static const std::string bytes = [] {
        std::string text;
        for (int i = 0; i < 300; ++i) {
            text += "entry line " + std::to_string(i * 7919 % 1000) + "\n";
        }
        kxfix::ZipWriter writer;
        writer.addDirectory("models")
            .addEncrypted("Keys.pack", text, kPassword)
            .addEncrypted("KXModelSprite.0.attributes.pack", text.substr(0, 700), kPassword, true)
            .addPlain("plain.deflated", text)
            .addPlain("plain.stored", text.substr(0, 300), true)
            .addEncrypted("empty", "", kPassword);
        return writer.toMemory();
    }();
    return bytes;
}

// One in-memory file serves all inputs: truncating drops the previous bytes, and pwrite at offset
// 0 does not depend on a file position. The path is the same each time, so a reader must be
// finished with it before the next call.
std::string archivePath(const std::string& bytes) {
    static const int fd = memfd_create("kx-archive-fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::perror("archive fuzz: memfd");
        std::abort();
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

// Checks two rules of readFile: success with a non-zero size must supply a buffer, and a throw
// must leave both outputs as they were. The buffer is released here with delete[], which accepts
// null.
void readEntry(KXArchiveReader& reader, const std::string& name) {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    try {
        if (reader.readFile(name, &data, &size, kPassword) && size > 0 && !data) {
            std::abort();
        }
    } catch (const std::exception&) {
        if (data || size) {
            std::abort();
        }
    }
    delete[] data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes;
    if (size > 0 && (data[0] & 1)) {
        bytes = templateArchive();
        // Works on a copy, leaving the shared template intact. Input 01 00 05 FF inverts byte 5;
        // the offset is reduced modulo the archive size, and one or two leftover bytes are
        // ignored.
        for (std::size_t i = 1; i + 2 < size; i += 3) {
            const std::size_t at = (std::size_t(data[i]) << 8 | data[i + 1]) % bytes.size();
            bytes[at] = static_cast<char>(bytes[at] ^ data[i + 2]);
        }
    } else {
        // The even first byte stays part of the archive. A ZIP file starts with 'P' (0x50), so
        // real archives can serve as input unchanged.
        bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    try {
        KXArchiveReader reader(archivePath(bytes));
        reader.setMaxEntrySize(1 << 20);
        std::string name;
        // A throw does not end the walk: it goes on with the name at the cursor, and an empty name
        // stops it.
        try {
            name = reader.firstFile(kPassword);
        } catch (const std::exception&) {
            name = reader.currentFileName();
        }
        // Duplicate names can send the cursor back, so the walk is bounded.
        for (int steps = 0; steps < 64 && !name.empty(); ++steps) {
            readEntry(reader, name);
            try {
                name = reader.nextFile(kPassword);
            } catch (const std::exception&) {
                name = reader.currentFileName();
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
