#pragma once

#include <cstddef>
#include <string>

namespace sg {

// Finishes a write-then-rename: writes all bytes to fd (retrying short writes and EINTR), syncs and
// closes it, then renames temporaryPath over targetPath. Always closes fd; on any failure the
// temporary file is removed and the target is left as it was. Returns true when the rename happened.
bool finishAtomicWrite(int fd, const std::string& temporaryPath, const std::string& targetPath,
                       const char* bytes, std::size_t length);

} // namespace sg
