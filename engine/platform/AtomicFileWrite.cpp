#include "engine/platform/AtomicFileWrite.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg {

namespace {

// Writes all bytes to fd (retrying short writes and EINTR), syncs and closes it; always closes fd.
// On failure errno tells the failing step.
bool writeSyncAndClose(int fd, const char* bytes, std::size_t length) {
    bool ok = true;
    int failure = 0;
    std::size_t written = 0;
    while (ok && written < length) {
        const ssize_t step = write(fd, bytes + written, length - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        ok = step > 0;
        if (ok) {
            written += static_cast<std::size_t>(step);
        } else {
            failure = step == 0 ? EIO : errno;
        }
    }
    if (ok && fsync(fd) != 0) {
        ok = false;
        failure = errno;
    }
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
    bool ok = writeSyncAndClose(fd, bytes, length);
    int failure = ok ? 0 : errno;
    if (ok && std::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        ok = false;
        renameFailed = true;
        failure = errno;
    }
    if (!ok) {
        unlink(temporaryPath.c_str());
        errno = failure;
    }
    return ok;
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
        temporary = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST) {
            break;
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

void syncParentFolder(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace sg
