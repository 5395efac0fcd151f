#pragma once

#include <cstdint>

namespace sg {

// Inflates gzip files and CCZ containers into memory. Stateless apart from the process-wide CCZ
// key stream, which is built once on first use. Main thread only.
class CompressedFileReader {
public:
    // Inflates a gzip file (a plain file is copied as is); only a regular file is opened, a relative
    // path where SGFileUtils::pathToOpen puts it. Returns the byte count and a malloc'd buffer the
    // caller frees, or -1 with *out null.
    static long inflateGZipFile(const char* path, unsigned char** out);

    // Reads a CCZ container ("CCZ!" plain, "CCZp" scrambled). Returns the uncompressed length and a
    // malloc'd buffer the caller frees, or -1 with *out null when the header fails its rules, the
    // file is shorter than the header, or the stream does not inflate to exactly the header's length.
    static long inflateCCZFile(const char* path, unsigned char** out);

    // XORs the words in place with the CCZ key stream: the first 512 words, then every 64th.
    static void descrambleCCZ(std::uint32_t* words, long count);

private:
    CompressedFileReader() = delete;
};

} // namespace sg
