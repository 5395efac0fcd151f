#pragma once

#include <cstddef>
#include <string>

namespace sg {

// Finishes a write-then-rename: writes all bytes to fd (retrying short writes and EINTR), syncs it,
// renames temporaryPath over targetPath and closes fd last (a lock on it lasts until the name is
// gone). Always closes fd; on any failure the temporary file is removed, the target is left as it was
// and errno tells the failing step. Returns true when the rename happened.
bool finishAtomicWrite(int fd, const std::string& temporaryPath, const std::string& targetPath,
                       const char* bytes, std::size_t length);

// Replaces the file at path with the bytes: they go to a new temporary file in the same folder
// (never an existing one, never through a link), locked by this writer from just after its creation
// until it is renamed over path or removed (see removeStaleTemporaryFiles; one removed before the lock
// is taken is left empty for a fresh name); the folder is synced last. Mode is
// the new file's permission bits before the umask. On failure the old file is untouched, no temporary
// is left, error (when given) receives the system's reason and failedPath (when given) the file that
// failed: the temporary one, or path when the rename over it failed.
bool writeFileAtomically(const std::string& path, const char* bytes, std::size_t length, unsigned mode,
                         std::string* error = nullptr, std::string* failedPath = nullptr);

// Removes the temporary files writeFileAtomically left beside path in processes that no longer run
// ("<path>.tmp.<pid>.<n>", killed mid-write). Only regular files of exactly that name whose writer's
// lock is free and whose pid is this process's own or runs no process seen from here are removed: a
// link or folder of that name, another name, the file of another live process (or of one whose life
// cannot be told), and a locked one (its writer runs in another PID namespace, or is a save of this
// very process) are left. Safe at any time: a save of this process whose new file goes before its lock
// is taken writes under a fresh name. Returns how many were removed.
std::size_t removeStaleTemporaryFiles(const std::string& path);

// Creates the file at path holding the bytes, synced, with its folder synced; never over an existing
// file or through a link. On failure no file is left and errno tells why (EEXIST: the name is taken).
bool writeNewFile(const std::string& path, const char* bytes, std::size_t length, unsigned mode);

// Syncs the folder holding path so a rename inside it survives a power loss; errors are ignored.
void syncParentFolder(const std::string& path);

} // namespace sg
