/*
 * Loads compressed files whole into malloc'd buffers, by two separate routes. The gzip route reads
 * through zlib into a buffer that grows until a read comes up short. The CCZ route loads the file,
 * checks the 16-byte header, descrambles the data if marked so, and inflates it in one call to the
 * length the header gives. Both set *out only on success, and each failure path frees what was
 * acquired so far.
 */
#include "engine/base/CompressedFileReader.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "engine/platform/SGFileUtils.h"

namespace sg {

namespace {

const std::size_t kGZipFirstChunk = 0x80000;
// gzread counts in unsigned int and answers in int: chunks never grow past this.
const std::size_t kGZipMaxChunk = std::size_t(1) << 30;

const std::size_t kCCZHeaderSize = 16;
// deflate cannot expand a stream by more than this factor; a header claiming more is damaged.
const std::uint64_t kInflateMaxRatio = 1032;

const int kCCZStreamWords = 1024;
const std::uint32_t kXXTEADelta = 0x9e3779b9u;

// The CCZ key; nothing sets it, so the stream comes from its unset state.
std::uint32_t s_cczKey[4] = {0, 0, 0, 0};
std::uint32_t s_cczStream[kCCZStreamWords];
bool s_cczStreamBuilt = false;

std::uint32_t xxteaMix(std::uint32_t y, std::uint32_t z, std::uint32_t sum, unsigned p, unsigned e) {
    // (p & 3) ^ e stays within 0 to 3 because e does too, so it is a valid key index.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (s_cczKey[(p & 3) ^ e] ^ z));
}

// Corrected Block TEA encryption in place, 6 + 52 / n cycles.
void xxteaEncrypt(std::uint32_t* v, unsigned n) {
    // For the 1024-word stream 52 / n is 0, which leaves 6 cycles. n must not be 0.
    unsigned rounds = 6 + 52 / n;
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    std::uint32_t y;
    do {
        sum += kXXTEADelta;
        const unsigned e = (sum >> 2) & 3;
        unsigned p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            // z becomes the word just written and feeds the next one, so the words must be
            // processed in ascending order.
            z = v[p] += xxteaMix(y, z, sum, p, e);
        }
        // The last word's right neighbour wraps round to the first, which this cycle has already
        // changed.
        y = v[0];
        z = v[n - 1] += xxteaMix(y, z, sum, p, e);
    } while (--rounds);
}

std::uint32_t readBigEndian32(const unsigned char* p) {
    // Each byte is widened to unsigned before shifting; as an int, a first byte of 0x80 or more
    // would overflow at 24 bits.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

std::uint16_t readBigEndian16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

} // namespace

long CompressedFileReader::inflateGZipFile(const char* path, unsigned char** out) {
    *out = nullptr;
    if (!path) {
        return -1;
    }
    // A regular file only, opened without blocking: a FIFO in its place is refused, never waited on.
    const int fd = SGFileUtils::openRegularFile(SGFileUtils::sharedFileUtils()->pathToOpen(path).c_str());
    if (fd < 0) {
        return -1;
    }
    // On success the gzFile owns fd and gzclose() closes it; only when gzdopen() fails must fd be
    // closed directly.
    gzFile file = gzdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return -1;
    }
    std::size_t chunk = kGZipFirstChunk;
    std::size_t bufferSize = kGZipFirstChunk;
    std::size_t total = 0;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (!buffer) {
        gzclose(file);
        return -1;
    }
    // A full read means there may be more, so the buffer grows by a chunk that doubles up to the
    // cap: 512 KiB, then 1.5 MiB, then 3.5 MiB. At each growth total equals the old bufferSize, so
    // the next read fits the added space exactly.
    for (;;) {
        const int got = gzread(file, buffer + total, static_cast<unsigned>(chunk));
        if (got < 0) {
            std::free(buffer);
            gzclose(file);
            return -1;
        }
        total += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < chunk) {
            break;
        }
        if (chunk < kGZipMaxChunk) {
            chunk *= 2;
        }
        // A failed realloc leaves the old block allocated, hence the separate pointer and the free
        // below.
        unsigned char* grown = static_cast<unsigned char*>(std::realloc(buffer, bufferSize + chunk));
        if (!grown) {
            std::free(buffer);
            gzclose(file);
            return -1;
        }
        buffer = grown;
        bufferSize += chunk;
    }
    // A damaged stream can end a read early without a negative count; gzclose reports it.
    if (gzclose(file) != Z_OK) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<long>(total);
}

long CompressedFileReader::inflateCCZFile(const char* path, unsigned char** out) {
    *out = nullptr;
    std::size_t fileSize = 0;
    unsigned char* data = SGFileUtils::sharedFileUtils()->getFileData(path, "rb", &fileSize);
    if (!data || fileSize < kCCZHeaderSize) {
        // data may be null here, which delete[] accepts.
        delete[] data;
        return -1;
    }
    const bool plain = std::memcmp(data, "CCZ!", 4) == 0;
    const bool scrambled = std::memcmp(data, "CCZp", 4) == 0;
    const std::uint16_t compression = readBigEndian16(data + 4);
    const std::uint16_t version = readBigEndian16(data + 6);
    // Compression must be 0; a plain container may have version 0 to 2, a scrambled one only
    // version 0.
    if ((!plain && !scrambled) || compression != 0 || (plain && version > 2) || (scrambled && version != 0)) {
        delete[] data;
        return -1;
    }
    if (scrambled) {
        // Scrambling starts at byte 12, so it covers the length field too. The size check above
        // guarantees at least one word; up to 3 trailing bytes stay as they are: 30 bytes give 18
        // / 4 = 4 words and 2 left over.
        const long count = static_cast<long>((fileSize - 12) / 4);
        // Working on a copy gives the words proper alignment, which the byte buffer at offset 12
        // need not have.
        std::vector<std::uint32_t> words(static_cast<std::size_t>(count));
        std::memcpy(words.data(), data + 12, words.size() * 4);
        descrambleCCZ(words.data(), count);
        std::memcpy(data + 12, words.data(), words.size() * 4);
    }
    // Must follow the descrambling, which rewrites these four bytes.
    const std::uint32_t length = readBigEndian32(data + 12);
    const std::size_t sourceSize = fileSize - kCCZHeaderSize;
    // Checked before the allocation, so a damaged length cannot request a huge buffer: 99 source
    // bytes allow at most 100 x 1032 = 103200. The 64-bit product cannot wrap where size_t is 32
    // bits.
    if (length > (std::uint64_t(sourceSize) + 1) * kInflateMaxRatio) {
        delete[] data;
        return -1;
    }
    // One byte more than the length, so that zlib's report can show a stream longer than the header says.
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(std::size_t(length) + 1));
    if (!buffer) {
        delete[] data;
        return -1;
    }
    uLongf produced = static_cast<uLongf>(length) + 1;
    const int result = uncompress(buffer, &produced, data + kCCZHeaderSize, static_cast<uLong>(sourceSize));
    delete[] data;
    if (result != Z_OK || produced != length) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<long>(length);
}

void CompressedFileReader::descrambleCCZ(std::uint32_t* words, long count) {
    if (!words || count <= 0) {
        return;
    }
    // The stream is the encryption of an all-zero block and is kept for later calls; a key changed
    // after this point would not affect it.
    if (!s_cczStreamBuilt) {
        std::memset(s_cczStream, 0, sizeof s_cczStream);
        xxteaEncrypt(s_cczStream, kCCZStreamWords);
        s_cczStreamBuilt = true;
    }
    int streamIndex = 0;
    const long head = count < 512 ? count : 512;
    long i = 0;
    for (; i < head; ++i) {
        words[i] ^= s_cczStream[streamIndex];
        streamIndex = (streamIndex + 1) % kCCZStreamWords;
    }
    // The stream index still advances by one per word touched, not by 64: word 512 uses entry 512,
    // word 576 uses entry 513, and after entry 1023 it wraps to 0.
    for (; i < count; i += 64) {
        words[i] ^= s_cczStream[streamIndex];
        streamIndex = (streamIndex + 1) % kCCZStreamWords;
    }
}

} // namespace sg
