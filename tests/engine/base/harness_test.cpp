/*
 * Checks the test helpers themselves: output written through both C and C++ streams is captured in
 * order, and a temporary directory's files vanish with it.
 */
#include <cstdio>
#include <fstream>
#include <iostream>

#include <gtest/gtest.h>

#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

TEST(Harness, CapturesCAndCxxStdout) {
    kxtest::StdoutCapture capture;
    std::printf("one %d\n", 1);
    std::cout << "two" << std::endl;
    EXPECT_EQ(capture.finish(), "one 1\ntwo\n");
}

TEST(Harness, TempDirWritesAndCleansUp) {
    std::string path;
    {
        kxtest::TempDir dir;
        // The explicit length keeps the embedded zero byte in the contents.
        path = dir.write("sub/file.bin", std::string("a\0b", 3));
        std::ifstream in(path, std::ios::binary);
        std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(back, std::string("a\0b", 3));
    }
    EXPECT_FALSE(std::ifstream(path).good());
}
