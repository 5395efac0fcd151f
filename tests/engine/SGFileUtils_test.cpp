/*
 * Checks that the shared file helper is created on demand and that reading a file tells an empty
 * file from a failed read.
 */
#include <gtest/gtest.h>

#include "engine/platform/SGFileUtils.h"
#include "tests/support/TempDir.h"

using sg::SGFileUtils;

TEST(SGFileUtils, SharedInstanceIsMadeOnceUntilReleased) {
    SGFileUtils* first = SGFileUtils::sharedFileUtils();
    EXPECT_EQ(first, SGFileUtils::sharedFileUtils());
    SGFileUtils::releaseShared();
    // Not compared with the first pointer, since a new instance may be placed at the freed
    // address.
    EXPECT_NE(SGFileUtils::sharedFileUtils(), nullptr);
}

TEST(SGFileUtils, GetFileDataReadsWholeRegularFiles) {
    kxtest::TempDir dir;
    // The explicit length keeps the bytes after the embedded zero.
    const std::string bytes("a\0b\xff", 4);
    // A value no read here yields, so the call must set the size itself.
    std::size_t size = 99;
    unsigned char* data = SGFileUtils::sharedFileUtils()->getFileData(dir.write("f.bin", bytes).c_str(), "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), bytes);
    delete[] data;

    data = SGFileUtils::sharedFileUtils()->getFileData(dir.write("empty.bin", "").c_str(), "rb", &size);
    // An empty file still gives a buffer, which the caller must delete; null means failure.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
}

TEST(SGFileUtils, GetFileDataFailsSilentlyOnMissingFilesAndDirectories) {
    kxtest::TempDir dir;
    for (const std::string& path : {dir.file("missing.bin"), dir.path()}) {
        std::size_t size = 99;
        EXPECT_EQ(SGFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size), nullptr) << path;
        EXPECT_EQ(size, 0u);
    }
}
