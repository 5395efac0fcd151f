#include "engine/platform/AtomicFileWrite.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace sg {

namespace {

// Writes all bytes to fd (retrying short writes and EINTR) and syncs it; fd stays open. On failure
// errno tells the failing step.
bool writeAndSync(int fd, const char* bytes, std::size_t length) {
    std::size_t written = 0;
    while (written < length) {
        const ssize_t step = write(fd, bytes + written, length - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            if (step == 0) {
                errno = EIO;
            }
            return false;
        }
        written += static_cast<std::size_t>(step);
    }
    return fsync(fd) == 0;
}

// writeAndSync, then closes fd (always); a failing close fails the write too.
bool writeSyncAndClose(int fd, const char* bytes, std::size_t length) {
    bool ok = writeAndSync(fd, bytes, length);
    int failure = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        errno = failure;
    }
    return ok;
}

// finishAtomicWrite, telling in renameFailed whether the failing step was the rename.
bool finish(int fd, const std::string& temporaryPath, const std::string& targetPath, const char* bytes,
            std::size_t length, bool& renameFailed) {
    renameFailed = false;
    bool ok = writeAndSync(fd, bytes, length);
    int failure = ok ? 0 : errno;
    if (ok && std::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        ok = false;
        renameFailed = true;
        failure = errno;
    }
    if (!ok) {
        unlink(temporaryPath.c_str());
    }
    // Closed only after the rename or removal, so a lock on fd covers the whole life of the name. The
    // bytes are synced by then: a close error no longer changes what the file holds.
    close(fd);
    if (!ok) {
        errno = failure;
    }
    return ok;
}

const char kTemporaryMark[] = ".tmp.";

// The folder holding path: "." for a bare name, "/" for a file at the root.
std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The number a run of decimal digits (no leading zero) at the start of text spells, up to limit, and
// where the run ends; false when there is none, it starts with 0 or passes the limit.
bool leadingNumber(const char*& text, unsigned long long limit, unsigned long long& out) {
    if (*text < '1' || *text > '9') {
        return false;
    }
    out = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const unsigned digit = static_cast<unsigned>(*text - '0');
        if (out > (limit - digit) / 10) {
            return false;
        }
        out = out * 10 + digit;
    }
    return true;
}

// The pid of a temporary name "<base>.tmp.<pid>.<n>" made for base; 0 when the name is not exactly one.
pid_t temporaryNamePid(const char* name, const std::string& base) {
    const std::string prefix = base + kTemporaryMark;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) {
        return 0;
    }
    const char* at = name + prefix.size();
    unsigned long long pid = 0;
    unsigned long long serial = 0;
    if (!leadingNumber(at, INT_MAX, pid) || *at++ != '.') {
        return 0;
    }
    // The counter starts at 0, the one number that may begin with 0.
    if (at[0] == '0' && at[1] == '\0') {
        return static_cast<pid_t>(pid);
    }
    return leadingNumber(at, UINT_MAX, serial) && *at == '\0' ? static_cast<pid_t>(pid) : 0;
}

// True when pid is another process, unless the system says none has it (one of another user still
// runs). This process's own pid is no sign of life: its saves hold their files locked (through their
// own open files, which a second open here does not share), and as pid 1 of a container it has the
// same pid at every start.
bool anotherProcessRuns(pid_t pid) {
    return pid != getpid() && (kill(pid, 0) == 0 || errno != ESRCH);
}

// True when both describe the same file.
bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Takes the writer's lock on a temporary file just made at path, waiting while a cleanup holds it.
// flock belongs to the open file description, not to a pid: it holds across PID namespaces on a
// shared folder and against another open in this process, and goes when the writer dies. False when
// a cleanup removed the name before the lock was taken (write under a fresh name then); a file
// system without locks writes unlocked, as before locks.
bool lockTemporaryFile(int fd, const std::string& path) {
    int locked;
    do {
        locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat opened;
    struct stat named;
    // Compared by name, not by link count: a network file system keeps a removed open file under
    // another name.
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && sameFile(opened, named);
}

// An open descriptor of the regular file name in folderFd holding a shared lock on it, when no writer
// holds it (the name must stay locked until it is removed, or a writer waiting for it would write into
// a removed file); -1 when a writer holds it, or when it cannot be opened or asked.
int lockUnwrittenFile(int folderFd, const char* name) {
    const int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat opened;
    struct stat named;
    // A shared lock needs only read access, even on a network file system; the writer's is exclusive.
    // The name is looked at again once locked: another start may have removed it meanwhile.
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || flock(fd, LOCK_SH | LOCK_NB) != 0 ||
        fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(opened, named)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool finishAtomicWrite(int fd, const std::string& temporaryPath, const std::string& targetPath,
                       const char* bytes, std::size_t length) {
    bool renameFailed = false;
    return finish(fd, temporaryPath, targetPath, bytes, length, renameFailed);
}

bool writeNewFile(const std::string& path, const char* bytes, std::size_t length, unsigned mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (fd < 0) {
        return false;
    }
    if (!writeSyncAndClose(fd, bytes, length)) {
        const int failure = errno;
        unlink(path.c_str());
        errno = failure;
        return false;
    }
    syncParentFolder(path);
    return true;
}

bool writeFileAtomically(const std::string& path, const char* bytes, std::size_t length, unsigned mode,
                         std::string* error, std::string* failedPath) {
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    std::string temporary;
    // A fresh name each try: O_EXCL never reuses a leftover file and refuses a planted link.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + kTemporaryMark + std::to_string(getpid()) + "." + std::to_string(counter++);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST) {
            break;
        }
        // Held from here until the rename or removal in finish, which then closes fd. Until it is
        // taken, a cleanup (of this process too) may remove the name: the check after it sees that.
        if (fd >= 0 && !lockTemporaryFile(fd, temporary)) {
            close(fd);
            fd = -1;
            errno = ENOENT;
        }
    }
    bool renameFailed = false;
    if (fd < 0 || !finish(fd, temporary, path, bytes, length, renameFailed)) {
        if (error) {
            *error = std::strerror(errno);
        }
        if (failedPath) {
            *failedPath = renameFailed ? path : temporary;
        }
        return false;
    }
    syncParentFolder(path);
    return true;
}

std::size_t removeStaleTemporaryFiles(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const int folderFd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The listing owns folderFd from here on; names are looked at and removed in that same folder.
    DIR* listing = folderFd < 0 ? nullptr : fdopendir(folderFd);
    if (listing == nullptr) {
        if (folderFd >= 0) {
            close(folderFd);
        }
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* item = readdir(listing)) {
        const pid_t pid = temporaryNamePid(item->d_name, base);
        struct stat info;
        // Looked at without following a link; unlinkat never follows one either. A pid this process
        // cannot see may run in another PID namespace: only the writer's lock tells, and a file
        // written before locks existed has none.
        if (pid <= 0 || anotherProcessRuns(pid) || fstatat(folderFd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        const int locked = lockUnwrittenFile(folderFd, item->d_name);
        if (locked >= 0) {
            removed += unlinkat(folderFd, item->d_name, 0) == 0 ? 1 : 0;
            close(locked);
        }
    }
    closedir(listing);
    return removed;
}

void syncParentFolder(const std::string& path) {
    const int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace sg
