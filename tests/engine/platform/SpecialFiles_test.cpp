/*
 * Checks that the engine's file access refuses FIFOs and devices at once instead of waiting on
 * them or reading without end. The fixture gives each test its own temporary folder with a FIFO
 * inside. The tests then climb from the plain open through the file utilities and the user default
 * store to the shared user default, which meets its FIFO at the legacy path.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/SGDictionary.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/store/SGUserDefault.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/TempDir.h"

using sg::SGFileUtils;

namespace {

// A FIFO without a writer: a blocking open of it never returns, so every case runs under an alarm
// that ends the test process instead of hanging the suite.
class SpecialFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fifo = dir.file("pipe");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        alarm(30);
    }
    void TearDown() override { alarm(0); }

    kxtest::TempDir dir;
    std::string fifo;
};

} // namespace

TEST_F(SpecialFilesTest, OpenRegularFileKeepsOnlyRegularFiles) {
    const struct {
        std::string path;
        int error;
    } refused[] = {
        {fifo, EINVAL},
        {"/dev/null", EINVAL},
        {dir.path(), EISDIR},
        {dir.file("missing"), ENOENT},
    };
    for (const auto& c : refused) {
        // Cleared so that a code left by the previous row cannot satisfy the check below.
        errno = 0;
        EXPECT_EQ(SGFileUtils::openRegularFile(c.path.c_str()), -1) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    struct stat info;
    const int fd = SGFileUtils::openRegularFile(dir.write("plain.txt", "abc").c_str(), &info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(info.st_size, 3);
    // Close-on-exec keeps the descriptor out of programs this process starts; closing it is the
    // caller's job.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
}

TEST_F(SpecialFilesTest, FileUtilitiesRefuseFifosAndDevicesWithoutBlocking) {
    SGFileUtils* files = SGFileUtils::sharedFileUtils();
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        // 99 is a marker: reading 0 afterwards proves that a refused call writes the size itself.
        std::size_t size = 99;
        EXPECT_EQ(files->getFileData(path.c_str(), "rb", &size), nullptr) << path;
        EXPECT_EQ(size, 0u);
        size = 99;
        EXPECT_EQ(files->getFileDataFromZip(path.c_str(), "entry", &size), nullptr) << path;
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(files->createSGDictionaryWithContentsOfFile(fifo), nullptr);
}

TEST_F(SpecialFilesTest, UserDefaultStoreRefusesAFifoWithoutBlocking) {
    sg::SGUserDefaultStore store(fifo);
    EXPECT_FALSE(store.load());
    EXPECT_TRUE(store.entries().empty());
}

TEST_F(SpecialFilesTest, LegacyUserDefaultFileThatIsAFifoIsNotWaitedOn) {
    // This process's own folders, so the FIFO bothers no other test.
    setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    const std::string legacy = sg::SGUserDefault::getXMLFilePath();
    // The path must start with the temporary folder; otherwise the test stops here, before it puts
    // a FIFO into the user's real folders.
    ASSERT_EQ(legacy.rfind(dir.path(), 0), 0u) << legacy;
    std::filesystem::create_directories(std::filesystem::path(legacy).parent_path());
    ASSERT_EQ(mkfifo(legacy.c_str(), 0600), 0);
    EXPECT_EQ(sg::SGUserDefault::sharedUserDefault()->getStringForKey("key", "none"), "none");
}
