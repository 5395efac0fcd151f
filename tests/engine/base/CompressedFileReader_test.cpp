/*
 * Inflates gzip and CCZ files written to temporary folders and checks the returned length, the
 * bytes and whether a buffer was handed over. Fixture writers build valid containers, which the
 * failure tests then damage or give false header fields. The gzip and ccz helpers call the reader,
 * copy its result into an Inflated and free the buffer, so the tests handle no raw memory. The
 * last test calls the descrambler directly on zeroed words to make its key stream visible.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/CompressedFileReader.h"
#include "engine/platform/SGFileUtilsPosix.h"
#include "tests/support/CurrentFolder.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/CczWriter.h"
#include "tools/fixtures/GzipWriter.h"

using sg::CompressedFileReader;
using kxfix::CczWriter;
using kxfix::GzipWriter;

namespace {

// Bytes that deflate only partly, so sizes past the first chunk stay realistic.
std::string sample(std::size_t size) {
    std::string bytes(size, '\0');
    // A fixed seed makes the bytes the same on each run, and unsigned overflow wraps by
    // definition.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // Takes four bits from the upper half, giving letters a to p, because the low bits of such
        // a generator repeat after short periods.
        bytes[i] = static_cast<char>((state >> 16) % 16 + 'a');
    }
    return bytes;
}

// nullBuffer is kept apart from bytes because an empty file succeeds with a buffer and length 0,
// while a failure gives -1 and no buffer.
struct Inflated {
    long length = 0;
    std::string bytes;
    bool nullBuffer = true;
};

Inflated gzip(const std::string& path) {
    // Non-null at first, so a null result proves that the reader cleared it.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    Inflated result;
    result.length = CompressedFileReader::inflateGZipFile(path.c_str(), &out);
    result.nullBuffer = out == nullptr;
    // A length of -1 would turn into a huge size in the cast below.
    if (out && result.length >= 0) {
        result.bytes.assign(reinterpret_cast<char*>(out), static_cast<std::size_t>(result.length));
    }
    // The reader's buffer belongs to the caller and is released with free, not delete[]; free
    // accepts null after a failure.
    std::free(out);
    return result;
}

Inflated ccz(const std::string& path) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    Inflated result;
    result.length = CompressedFileReader::inflateCCZFile(path.c_str(), &out);
    result.nullBuffer = out == nullptr;
    if (out && result.length >= 0) {
        result.bytes.assign(reinterpret_cast<char*>(out), static_cast<std::size_t>(result.length));
    }
    std::free(out);
    return result;
}

} // namespace

TEST(InflateGZipFile, InflatesAcrossBufferGrowth) {
    kxtest::TempDir dir;
    // 512 KiB fills the first buffer exactly; 2 MiB + 1 needs three growths.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(524288), std::size_t(524289),
                             std::size_t(2 * 1024 * 1024 + 1)}) {
        const std::string bytes = sample(size);
        const std::string path = dir.write("f.gz", GzipWriter::compress(bytes));
        const Inflated result = gzip(path);
        EXPECT_EQ(result.length, static_cast<long>(size));
        EXPECT_FALSE(result.nullBuffer);
        // Compared inside EXPECT_TRUE so that a failure prints the size instead of megabytes of
        // text.
        EXPECT_TRUE(result.bytes == bytes) << size;
    }
}

TEST(InflateGZipFile, DamagedOrMissingFilesGiveMinusOne) {
    kxtest::TempDir dir;
    std::string packed = GzipWriter::compress(sample(100000));
    std::string badCrc = packed;
    // A gzip file ends with a four-byte CRC and a four-byte length, so the sixth byte from the end
    // lies in the CRC. The compressed data itself stays intact.
    badCrc[badCrc.size() - 6] ^= 0x55;
    const std::string cases[] = {
        dir.file("missing.gz"),
        dir.write("truncated.gz", packed.substr(0, packed.size() / 2)),
        dir.write("crc.gz", badCrc),
    };
    for (const std::string& path : cases) {
        const Inflated result = gzip(path);
        EXPECT_EQ(result.length, -1) << path;
        EXPECT_TRUE(result.nullBuffer) << path;
    }
}

// A relative name is a resource of the game: read under the resource root, never from the folder the
// player was started in.
TEST(InflateGZipFile, RelativeNamesAreReadAmongTheResourcesOnly) {
    kxtest::TempDir game;
    kxtest::TempDir start;
    // The same name in both folders holds different text, so the result tells which one was read.
    // The stray file exists only in the start folder and must not be found.
    game.write("found.gz", GzipWriter::compress("game"));
    start.write("found.gz", GzipWriter::compress("start"));
    start.write("stray.gz", GzipWriter::compress("start"));
    sg::SGFileUtilsPosix::setResourceRoot(game.path());
    {
        const kxtest::CurrentFolder here(start.path());
        EXPECT_EQ(gzip("found.gz").bytes, "game");
        EXPECT_EQ(gzip("stray.gz").length, -1);
    }
    // The root is set by a static call and is not tied to this test, so the temporary path is not
    // left for later tests.
    sg::SGFileUtilsPosix::setResourceRoot("");
}

TEST(InflateCCZFile, ReadsValidContainers) {
    kxtest::TempDir dir;
    const std::string bytes = sample(70000);
    for (std::uint16_t version : {0, 1, 2}) {
        const Inflated result = ccz(dir.write("v.ccz", CczWriter::plain(bytes, version)));
        EXPECT_EQ(result.length, 70000) << version;
        EXPECT_TRUE(result.bytes == bytes) << version;
    }
    // An empty payload is still a complete zlib stream, so it succeeds with length 0. A bare
    // header without a stream is refused, as the fault cases below show.
    const Inflated empty = ccz(dir.write("empty.ccz", CczWriter::plain("")));
    EXPECT_EQ(empty.length, 0);
    EXPECT_FALSE(empty.nullBuffer);
}

TEST(InflateCCZFile, ScrambledContainerFollowsTheEngineKeyStream) {
    kxtest::TempDir dir;
    const std::string bytes = sample(5000);
    // Passes only if writer and reader derive the same key stream, so a change to one needs the
    // same change to the other.
    const Inflated result = ccz(dir.write("s.ccz", CczWriter::scrambled(bytes)));
    EXPECT_EQ(result.length, 5000);
    EXPECT_TRUE(result.bytes == bytes);
}

TEST(InflateCCZFile, HeaderAndStreamFaultsGiveMinusOne) {
    kxtest::TempDir dir;
    const std::string bytes = sample(3000);
    const std::string stream = CczWriter::zlib(bytes);
    std::string damaged = stream;
    damaged[damaged.size() / 2] ^= 0x5a;
    // The first eight cases wrap a stream of 3000 bytes with one thing wrong each. The declared
    // length must match exactly: 2999 and 3001 are both refused. Version 1 is valid for a plain
    // container but not for a scrambled one. An unscrambled stream marked as scrambled is ruined
    // by the descrambling step.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"version 3", CczWriter::container("CCZ!", 0, 3, 3000, stream)},
        {"compression 1", CczWriter::container("CCZ!", 1, 2, 3000, stream)},
        {"scrambled version 1", CczWriter::container("CCZp", 0, 1, 3000, stream)},
        {"other signature", CczWriter::container("CCZ?", 0, 0, 3000, stream)},
        {"length too small", CczWriter::container("CCZ!", 0, 2, 2999, stream)},
        {"length too large", CczWriter::container("CCZ!", 0, 2, 3001, stream)},
        {"absurd length", CczWriter::container("CCZ!", 0, 2, 0xFFFFFFFFu, stream)},
        {"damaged stream", CczWriter::container("CCZ!", 0, 2, 3000, damaged)},
        {"scrambled with another key", CczWriter::container("CCZp", 0, 0, 3000, stream)},
        {"shorter than the header", std::string("CCZ!\0\0\0\0", 8)},
        {"header only", CczWriter::container("CCZ!", 0, 2, 0, "")},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        const Inflated result = ccz(dir.write("bad.ccz", c.file));
        EXPECT_EQ(result.length, -1) << c.name;
        EXPECT_TRUE(result.nullBuffer) << c.name;
    }
    EXPECT_EQ(ccz(dir.file("missing.ccz")).length, -1);
}

TEST(DescrambleCCZ, XorsTheHeadThenEvery64thWordWithAWrappingStream) {
    // Descrambling zeros exposes the stream: words 0-511 take stream words 0-511.
    std::vector<std::uint32_t> head(1, 0);
    CompressedFileReader::descrambleCCZ(head.data(), 1);
    // Without this, the comparisons with head[0] below could pass on words that were never
    // touched.
    EXPECT_NE(head[0], 0u);

    // The first 512 words use stream words 0 to 511. From there every 64th word takes one more, so
    // word 512 + 64 * k takes stream word 512 + k. At k = 512 that is 1024, which wraps to 0. The
    // last index is 33280, hence the extra 1 in the count.
    const long count = 512 + 64 * 512 + 1;
    std::vector<std::uint32_t> words(static_cast<std::size_t>(count), 0);
    CompressedFileReader::descrambleCCZ(words.data(), count);
    EXPECT_EQ(words[0], head[0]);
    for (long i = 513; i < 576; ++i) {
        ASSERT_EQ(words[static_cast<std::size_t>(i)], 0u) << i;
    }
    EXPECT_NE(words[512], 0u);
    EXPECT_NE(words[576], 0u);
    // After 1024 stream words the index wraps to stream word 0.
    EXPECT_EQ(words[512 + 64 * 512], head[0]);

    // The same call again restores the words.
    CompressedFileReader::descrambleCCZ(words.data(), count);
    // XOR undoes itself only because each call starts again at stream word 0; a position kept
    // between calls would leave non-zero words here.
    for (std::uint32_t word : words) {
        ASSERT_EQ(word, 0u);
    }
}
