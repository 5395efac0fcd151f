#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <zip.h>

// Reads the game archive: finds entries by name, walks them in directory order skipping
// directories, and reads whole entries into memory, opening each with a password (WinZip AES or
// plain). Keeps a cursor on one directory entry and at most one open entry. Main thread only.
// Failures throw: std::system_error for open and input/output failures, std::runtime_error
// ("<operation> Error P17" for a wrong or missing password, "<operation> Bad archive" for damaged
// data, ...) otherwise. A missing entry is not a failure.
class KXArchiveReader {
public:
    // Default bound on the size of an entry read whole by readFile.
    static constexpr std::size_t kDefaultMaxEntrySize = std::size_t(256) << 20;

    // Opens the archive; throws std::system_error "Unable to open the archive" when the file is
    // missing, unreadable, empty, not a regular file (a FIFO is refused without blocking) or not an
    // archive. The cursor starts on the first entry.
    explicit KXArchiveReader(const std::string& path);
    // Closes the open entry, then the archive.
    virtual ~KXArchiveReader();

    KXArchiveReader(const KXArchiveReader&) = delete;
    KXArchiveReader& operator=(const KXArchiveReader&) = delete;

    // Opens the entry of that exact name (true at once when it is the open one); false when there
    // is none, leaving the cursor where it was. Names of 256 bytes or more are never found.
    bool openFile(const std::string& name, const std::string& password);
    // Opens the entry at the cursor, closing the open one; an empty password opens without one.
    // Only the password's bytes before its first zero byte count.
    void openCurrentFile(const std::string& password);
    // Moves to the first non-directory entry, opens it and returns its name; empty when there is none.
    std::string firstFile(const std::string& password);
    // Moves to the next non-directory entry, opens it and returns its name; empty at the end of
    // the archive, where the cursor stays on the last entry.
    std::string nextFile(const std::string& password);
    // Moves to the first non-directory entry and returns its name, opening nothing (the open entry,
    // if any, is closed); empty when there is none. Stepping costs no key derivation.
    std::string firstFileName();
    // Moves to the next non-directory entry and returns its name, opening nothing; empty at the end
    // of the archive, where the cursor stays on the last entry.
    std::string nextFileName();
    // Names of every non-directory entry in directory order; the cursor does not move.
    std::vector<std::string> fileNames() const;
    // The name of the entry at the cursor; empty when the archive has no entries.
    std::string currentFileName() const;
    // Reads up to length bytes of the open entry; 0 at its end, for a null buffer, a zero length or
    // when no entry is open. A failed read (damaged data, checksum) throws.
    std::size_t read(void* buffer, std::size_t length);
    // Reads the whole entry into a new[] array that the caller frees with delete[]; *buffer null and
    // *size 0 first. False when there is no such entry. The size comes from the archive's directory
    // and is bounded by maxEntrySize(); data shorter or longer than that, or failing its checksum,
    // throws. An empty entry gives true, a null buffer and size 0. Leaves no entry open.
    bool readFile(const std::string& name, unsigned char** buffer, std::size_t* size, const std::string& password);

    void setMaxEntrySize(std::size_t bytes) { m_maxEntrySize = bytes; }
    std::size_t maxEntrySize() const { return m_maxEntrySize; }

    // Throws for a zip library error code (ZIP_ER_...), with the C library's error number for
    // input/output failures; the message is the operation text followed by the error's suffix.
    [[noreturn]] static void throwError(int code, int systemCode, const std::string& operation);

private:
    void closeCurrentFile();
    [[noreturn]] void throwArchiveError(const std::string& operation);
    [[noreturn]] void throwEntryError(const std::string& operation);

    zip_t* m_archive = nullptr;
    std::string m_currentName;
    zip_file_t* m_file = nullptr;
    zip_uint64_t m_cursor = 0;
    std::size_t m_maxEntrySize = kDefaultMaxEntrySize;
};
