#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/AtomicFileWrite.h"
#include "tests/support/HeldFileLock.h"
#include "tests/support/TempDir.h"

namespace {

// The pid of a child that has already ended: no process runs under it (until the system reuses it).
pid_t endedPid() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    return child;
}

// The names in folder that start with prefix.
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* item = readdir(listing)) {
            if (std::string(item->d_name).rfind(prefix, 0) == 0) {
                names.push_back(item->d_name);
            }
        }
        closedir(listing);
    }
    return names;
}

} // namespace

// A writer in another PID namespace has a pid that no process here has: its temporary file stays as
// long as another process holds its lock, and goes once that process ends. A file of an ended pid
// without a lock (written before locks) goes at once.
TEST(AtomicFileWrite, CleanupKeepsATemporaryFileWhoseLockAnotherProcessHolds) {
    kxtest::TempDir dir;
    const std::string path = dir.file("UserDefaults.store");
    const pid_t unlockedPid = endedPid();
    const pid_t lockedPid = endedPid();
    ASSERT_GT(unlockedPid, 0);
    ASSERT_GT(lockedPid, 0);
    const std::string unlocked = dir.write("UserDefaults.store.tmp." + std::to_string(unlockedPid) + ".0", "half");
    const std::string locked = dir.write("UserDefaults.store.tmp." + std::to_string(lockedPid) + ".4", "writing");
    kxtest::HeldFileLock writer(locked);
    ASSERT_TRUE(writer.held());

    EXPECT_EQ(sg::removeStaleTemporaryFiles(path), 1u);
    EXPECT_NE(access(unlocked.c_str(), F_OK), 0) << "an old player's file without a lock goes";
    EXPECT_EQ(access(locked.c_str(), F_OK), 0) << "a locked file stays while its writer runs";

    writer.release();
    EXPECT_EQ(sg::removeStaleTemporaryFiles(path), 1u);
    EXPECT_NE(access(locked.c_str(), F_OK), 0) << "the lock went with its writer";
}

// A writer stopped at any moment of its saves holds the lock on every temporary file that has bytes
// in it (only the instant between creating and locking an empty file is unlocked); once the writer is
// killed, its lock goes with it and the cleanup removes what it left.
TEST(AtomicFileWrite, AWriterHoldsTheLockOnItsTemporaryFileUntilKilled) {
    kxtest::TempDir dir;
    const std::string path = dir.file("target");
    const std::string payload(8u << 20, 'p');
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (;;) {
            sg::writeFileAtomically(path, payload.data(), payload.size(), 0600);
        }
    }
    int seen = 0;
    for (int round = 0; round < 400 && seen < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + round % 4));
        kill(writer, SIGSTOP);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, WUNTRACED), writer);
        ASSERT_TRUE(WIFSTOPPED(status));
        for (const std::string& name : namesStartingWith(dir.path(), "target.tmp.")) {
            const int fd = open(dir.file(name).c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info;
            if (fd < 0 || fstat(fd, &info) != 0 || info.st_size == 0) {
                if (fd >= 0) {
                    close(fd);
                }
                continue;
            }
            ++seen;
            EXPECT_NE(flock(fd, LOCK_SH | LOCK_NB), 0) << name << " of " << info.st_size << " bytes is unlocked";
            EXPECT_EQ(errno, EWOULDBLOCK);
            close(fd);
        }
        kill(writer, SIGCONT);
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_GT(seen, 0) << "no temporary file caught mid-write";
    const std::size_t left = namesStartingWith(dir.path(), "target.tmp.").size();
    EXPECT_EQ(sg::removeStaleTemporaryFiles(path), left);
    EXPECT_TRUE(namesStartingWith(dir.path(), "target.tmp.").empty());
}
