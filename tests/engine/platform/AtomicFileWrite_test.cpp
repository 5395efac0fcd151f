#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/AtomicFileWrite.h"
#include "tests/support/FolderNames.h"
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

// The whole contents of the file at path; empty when it cannot be read.
std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

// Leftovers beside one store, one cleanup: the lock, not the pid, tells a live writer. An unlocked
// file goes whether its pid has ended or is this process's own (the same pid at every start in a
// container); a locked one stays, its own pid's included, even when this very process holds the lock
// through another open file; another running process's unlocked file stays. Once the locks go, the
// locked files go too.
TEST(AtomicFileWrite, CleanupRemovesEveryUnlockedLeftoverOfAProcessNotRunningOrOfItsOwnPid) {
    kxtest::TempDir dir;
    const std::string path = dir.file("UserDefaults.store");
    const pid_t ended = endedPid();
    ASSERT_GT(ended, 0);
    const std::string own = std::to_string(getpid());
    enum class Lock { None, ThisProcess, OtherProcess };
    struct Case {
        std::string pid;
        Lock lock;
        bool removed;
    };
    const std::vector<Case> cases = {
        {std::to_string(ended), Lock::None, true},          // a player killed mid-write
        {own, Lock::None, true},                            // one that had this pid before
        {own, Lock::ThisProcess, false},                    // a save of this process under way
        {own, Lock::OtherProcess, false},                   // a writer with this pid in another namespace
        {std::to_string(ended), Lock::OtherProcess, false}, // a writer in another namespace
        {std::to_string(getppid()), Lock::None, false},     // another running process (an older player)
    };
    std::vector<std::string> files;
    std::vector<std::unique_ptr<kxtest::HeldFileLock>> otherLocks;
    std::vector<int> ownLocks;
    for (std::size_t at = 0; at < cases.size(); ++at) {
        files.push_back(dir.write("UserDefaults.store.tmp." + cases[at].pid + "." + std::to_string(at), "half"));
        if (cases[at].lock == Lock::OtherProcess) {
            otherLocks.push_back(std::make_unique<kxtest::HeldFileLock>(files.back()));
            ASSERT_TRUE(otherLocks.back()->held());
        } else if (cases[at].lock == Lock::ThisProcess) {
            ownLocks.push_back(open(files.back().c_str(), O_RDWR | O_CLOEXEC));
            ASSERT_EQ(flock(ownLocks.back(), LOCK_EX | LOCK_NB), 0);
        }
    }

    EXPECT_EQ(sg::removeStaleTemporaryFiles(path), 2u);
    for (std::size_t at = 0; at < cases.size(); ++at) {
        EXPECT_EQ(access(files[at].c_str(), F_OK) != 0, cases[at].removed) << files[at];
    }

    otherLocks.clear();
    for (const int fd : ownLocks) {
        close(fd);
    }
    EXPECT_EQ(sg::removeStaleTemporaryFiles(path), 3u) << "the locks went with their writers";
    EXPECT_EQ(kxtest::namesStartingWith(dir.path(), "UserDefaults.store.tmp."),
              std::vector<std::string>{"UserDefaults.store.tmp." + std::to_string(getppid()) + ".5"});
}

namespace {

// Run, once armed, the instant a writer asks for its exclusive lock on a new temporary file: the
// cleanup then finds that file unlocked, as it may in the instant between its creation and its lock.
struct CleanupBeforeTheLock {
    static bool armed;
    static std::string store;
    static std::vector<std::string> locked; // the temporary files the writer asked to lock
    static int keptOpen;                    // the first of them, opened before the cleanup took its name
    static std::size_t removed;

    static void run(int fd) {
        char name[PATH_MAX];
        const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
        locked.push_back(length > 0 ? std::string(name, static_cast<std::size_t>(length)) : std::string());
        if (locked.size() == 1) {
            keptOpen = open(locked.front().c_str(), O_RDONLY | O_CLOEXEC);
            removed = sg::removeStaleTemporaryFiles(store);
        }
    }
};

bool CleanupBeforeTheLock::armed = false;
std::string CleanupBeforeTheLock::store;
std::vector<std::string> CleanupBeforeTheLock::locked;
int CleanupBeforeTheLock::keptOpen = -1;
std::size_t CleanupBeforeTheLock::removed = 0;

} // namespace

// This program's flock: the system's, preceded by the armed cleanup for a writer's exclusive lock.
extern "C" int flock(int fd, int operation) {
    using Flock = int (*)(int, int);
    static const Flock system = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    if (CleanupBeforeTheLock::armed && operation == LOCK_EX) {
        CleanupBeforeTheLock::run(fd);
    }
    return system(fd, operation);
}

// A cleanup (here of this very process) removes a save's new temporary file between its creation and
// its lock: the save sees its name gone once it holds the lock, writes nothing into the removed file
// and lands whole under a fresh name.
TEST(AtomicFileWrite, ASaveWhoseNewFileACleanupRemovesBeforeItsLockLandsWholeUnderAFreshName) {
    kxtest::TempDir dir;
    const std::string path = dir.write("UserDefaults.store", "old");
    CleanupBeforeTheLock::store = path;
    CleanupBeforeTheLock::locked.clear();
    CleanupBeforeTheLock::keptOpen = -1;
    CleanupBeforeTheLock::removed = 0;
    const std::string payload(100000, 'n');
    CleanupBeforeTheLock::armed = true;
    std::string error;
    const bool saved = sg::writeFileAtomically(path, payload.data(), payload.size(), 0600, &error);
    CleanupBeforeTheLock::armed = false;

    EXPECT_TRUE(saved) << error;
    const std::string landed = contentsOf(path);
    EXPECT_TRUE(landed == payload) << landed.size() << " bytes landed of " << payload.size();
    EXPECT_EQ(CleanupBeforeTheLock::removed, 1u) << "the cleanup took the unlocked new file";
    ASSERT_EQ(CleanupBeforeTheLock::locked.size(), 2u);
    EXPECT_NE(CleanupBeforeTheLock::locked[0], CleanupBeforeTheLock::locked[1]);
    ASSERT_GE(CleanupBeforeTheLock::keptOpen, 0);
    struct stat removedFile;
    ASSERT_EQ(fstat(CleanupBeforeTheLock::keptOpen, &removedFile), 0);
    close(CleanupBeforeTheLock::keptOpen);
    EXPECT_EQ(removedFile.st_size, 0) << "bytes went into the removed file";
    EXPECT_TRUE(kxtest::namesStartingWith(dir.path(), "UserDefaults.store.tmp.").empty());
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
        for (const std::string& name : kxtest::namesStartingWith(dir.path(), "target.tmp.")) {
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
    const std::size_t left = kxtest::namesStartingWith(dir.path(), "target.tmp.").size();
    EXPECT_EQ(sg::removeStaleTemporaryFiles(path), left);
    EXPECT_TRUE(kxtest::namesStartingWith(dir.path(), "target.tmp.").empty());
}
