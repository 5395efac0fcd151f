#include "engine/platform/AtomicFileWrite.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace sg {

bool finishAtomicWrite(int fd, const std::string& temporaryPath, const std::string& targetPath,
                       const char* bytes, std::size_t length) {
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < length) {
        const ssize_t step = write(fd, bytes + written, length - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        ok = step > 0;
        if (ok) {
            written += static_cast<std::size_t>(step);
        }
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temporaryPath.c_str(), targetPath.c_str()) == 0;
    if (!ok) {
        unlink(temporaryPath.c_str());
    }
    return ok;
}

} // namespace sg
