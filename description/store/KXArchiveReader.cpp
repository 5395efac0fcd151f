/*
 * Reads a zip archive through libzip with at most one entry open at a time. m_cursor is the index
 * of the current entry, m_file its open handle and m_currentName the name it was opened under.
 * openFile finds an entry by name, while firstFile and nextFile walk in archive order; all three
 * open it through openCurrentFile, after which read delivers the bytes. readFile combines these
 * steps to fetch a whole entry. An absent name is reported as false and the end of a walk as an
 * empty string, while library errors become exceptions.
 */
#include "description/store/KXArchiveReader.h"

#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/SGFileUtils.h"

namespace {

// openFile reports a longer name as not found without asking the library.
const std::size_t kMaxNameLength = 255;

const char* const kOpenArchiveText = "Unable to open the archive";
const char* const kLocateText = "Unable to locate the file:";
const char* const kOpenText = "Unable to open a file:";
const char* const kLocateFirstText = "Unable to locate the first file:";
const char* const kLocateNextText = "Unable to locate the next file:";
const char* const kReadText = "Unable to read the file:";

[[noreturn]] void throwOpenFailure(int systemCode) {
    throw std::system_error(systemCode, std::generic_category(), kOpenArchiveText);
}

bool isDirectoryName(const char* name) {
    const std::string text(name);
    // Zip archives mark a folder entry with a trailing slash; the walks and fileNames leave such
    // entries out.
    return !text.empty() && text.back() == '/';
}

} // namespace

KXArchiveReader::KXArchiveReader(const std::string& path) {
    // Opened without blocking and kept only as a regular file: a FIFO or device in place of the
    // archive is refused at once instead of stalling the open. A relative path (a name the file
    // lookup did not find) is opened among the game's resources, never in the current folder.
    struct stat info;
    const int fd =
        sg::SGFileUtils::openRegularFile(sg::SGFileUtils::sharedFileUtils()->pathToOpen(path).c_str(), &info);
    if (fd < 0) {
        throwOpenFailure(errno);
    }
    // The zip library takes an empty file for an empty archive; it is none.
    if (info.st_size == 0) {
        ::close(fd);
        throwOpenFailure(EINVAL);
    }
    int code = ZIP_ER_OK;
    // Cleared so that a value read after a failure comes from this call and not from an earlier
    // one.
    errno = 0;
    // On success the zip library owns the descriptor.
    m_archive = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!m_archive) {
        // Saved first, because close may overwrite errno.
        const int systemCode = errno;
        ::close(fd);
        // throwOpenFailure does not return, so no case falls into the next and construction cannot
        // finish with a null archive.
        switch (code) {
        case ZIP_ER_NOENT:
            throwOpenFailure(ENOENT);
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
            throwOpenFailure(systemCode != 0 ? systemCode : EIO);
        case ZIP_ER_MEMORY:
            throwOpenFailure(ENOMEM);
        default:
            throwOpenFailure(EINVAL);
        }
    }
}

KXArchiveReader::~KXArchiveReader() {
    // The entry handle belongs to the archive, so it is closed first.
    closeCurrentFile();
    // Closes the archive without writing anything back, which suits one opened read-only.
    zip_discard(m_archive);
}

void KXArchiveReader::throwError(int code, int systemCode, const std::string& operation) {
    switch (code) {
    case ZIP_ER_NOPASSWD:
    // A missing and a wrong password give the same text, so callers cannot tell them apart by it.
    case ZIP_ER_WRONGPASSWD:
        throw std::runtime_error(operation + " Error P17");
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_EOF:
        throw std::runtime_error(operation + " Bad archive");
    case ZIP_ER_INVAL:
        throw std::runtime_error(operation + " Invalid parameter");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
        // The library may give no system code; EIO then keeps the exception from carrying 0, which
        // means success.
        throw std::system_error(systemCode != 0 ? systemCode : EIO, std::generic_category(), operation);
    default:
        // The unsupported compression and encryption codes raised by openCurrentFile end up here.
        throw std::runtime_error(operation + " Unknown error");
    }
}

void KXArchiveReader::throwArchiveError(const std::string& operation) {
    zip_error_t* error = zip_get_error(m_archive);
    throwError(zip_error_code_zip(error), zip_error_code_system(error), operation);
}

void KXArchiveReader::throwEntryError(const std::string& operation) {
    zip_error_t* error = zip_file_get_error(m_file);
    // Both codes are copied before the close, because the error object is part of the handle that
    // zip_fclose frees.
    const int code = zip_error_code_zip(error);
    const int systemCode = zip_error_code_system(error);
    closeCurrentFile();
    throwError(code, systemCode, operation);
}

void KXArchiveReader::closeCurrentFile() {
    if (m_file) {
        zip_fclose(m_file);
        m_file = nullptr;
    }
    // An empty name also switches off the shortcut at the start of openFile.
    m_currentName.clear();
}

bool KXArchiveReader::openFile(const std::string& name, const std::string& password) {
    // The open handle is kept with its read position, so asking again for the same entry does not
    // rewind it, and the password is not looked at.
    if (m_file && !m_currentName.empty() && name == m_currentName) {
        return true;
    }
    closeCurrentFile();
    // c_str() would end at an embedded zero byte, so "a", zero, "b" would wrongly match an entry
    // named "a".
    if (name.size() > kMaxNameLength || name.find('\0') != std::string::npos) {
        return false;
    }
    const zip_int64_t index = zip_name_locate(m_archive, name.c_str(), 0);
    if (index < 0) {
        zip_error_t* error = zip_get_error(m_archive);
        // Only this code means a plain miss; any other failure of the search throws.
        if (zip_error_code_zip(error) == ZIP_ER_NOENT) {
            return false;
        }
        throwArchiveError(kLocateText);
    }
    // Moves the walk as well: a following nextFile continues after this entry.
    m_cursor = static_cast<zip_uint64_t>(index);
    openCurrentFile(password);
    // Set only after the opening, because openCurrentFile clears the name and may throw.
    m_currentName = name;
    return true;
}

void KXArchiveReader::openCurrentFile(const std::string& password) {
    closeCurrentFile();
    // The zip library loses memory when it refuses an unsupported method on open: ask first.
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(m_archive, m_cursor, 0, &info) != 0) {
        throwArchiveError(kOpenText);
    }
    // The library flags which fields it filled in, so a method is judged only when its bit is set.
    if ((info.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(info.comp_method, 0)) {
        throwError(ZIP_ER_COMPNOTSUPP, 0, kOpenText);
    }
    if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && !zip_encryption_method_supported(info.encryption_method, 0)) {
        throwError(ZIP_ER_ENCRNOTSUPP, 0, kOpenText);
    }
    // Null tells the library that no password is given.
    const char* key = password.empty() ? nullptr : password.c_str();
    m_file = zip_fopen_index_encrypted(m_archive, m_cursor, 0, key);
    if (!m_file) {
        throwArchiveError(kOpenText);
    }
}

std::string KXArchiveReader::firstFileName() {
    closeCurrentFile();
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    if (count < 0) {
        throwArchiveError(kLocateFirstText);
    }
    if (count == 0) {
        return std::string();
    }
    m_cursor = 0;
    const char* name = zip_get_name(m_archive, m_cursor, 0);
    if (!name) {
        throwArchiveError(kLocateFirstText);
    }
    if (isDirectoryName(name)) {
        // The cursor is at 0 here, so the search goes on from entry 1.
        return nextFileName();
    }
    return std::string(name);
}

// Searches from the entry after the cursor, so entry 0 is left to firstFileName. With "a/", "a/x",
// "b/" and the cursor at 0, it returns "a/x", then passes over "b/" and returns an empty string.
std::string KXArchiveReader::nextFileName() {
    closeCurrentFile();
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    if (count < 0) {
        throwArchiveError(kLocateNextText);
    }
    // Stops with the cursor on the last entry, so further calls also return an empty string. The
    // cast is valid because a negative count has already thrown.
    while (m_cursor + 1 < static_cast<zip_uint64_t>(count)) {
        ++m_cursor;
        const char* name = zip_get_name(m_archive, m_cursor, 0);
        if (!name) {
            throwArchiveError(kLocateNextText);
        }
        if (!isDirectoryName(name)) {
            return std::string(name);
        }
    }
    return std::string();
}

// Leaves the cursor and the open entry alone, so it can be called in the middle of a walk. A count
// of -1 gives an empty list instead of an exception.
std::vector<std::string> KXArchiveReader::fileNames() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), 0);
        if (name && !isDirectoryName(name)) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::string KXArchiveReader::firstFile(const std::string& password) {
    const std::string found = firstFileName();
    if (!found.empty()) {
        openCurrentFile(password);
        // Recorded after the opening for the same reason as in openFile.
        m_currentName = found;
    }
    return found;
}

std::string KXArchiveReader::nextFile(const std::string& password) {
    const std::string found = nextFileName();
    if (!found.empty()) {
        openCurrentFile(password);
        m_currentName = found;
    }
    return found;
}

std::string KXArchiveReader::currentFileName() const {
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    // The sign is tested first, since a negative count cast to unsigned would become huge and let
    // the cursor through.
    if (count <= 0 || m_cursor >= static_cast<zip_uint64_t>(count)) {
        return std::string();
    }
    const char* name = zip_get_name(m_archive, m_cursor, 0);
    return name ? std::string(name) : std::string();
}

std::size_t KXArchiveReader::read(void* buffer, std::size_t length) {
    // The end of an entry also gives 0, so the result does not tell it from a call without an open
    // entry.
    if (length == 0 || !buffer || !m_file) {
        return 0;
    }
    // May deliver fewer bytes than asked for, which is why readFile calls read in a loop.
    const zip_int64_t got = zip_fread(m_file, buffer, length);
    if (got < 0) {
        throwEntryError(kReadText);
    }
    return static_cast<std::size_t>(got);
}

// On success the caller owns the array and must free it with delete[]. An empty entry gives true
// with a null buffer and size 0; any other exit leaves the same null and 0, with false or an
// exception.
bool KXArchiveReader::readFile(const std::string& name, unsigned char** buffer, std::size_t* size,
                               const std::string& password) {
    *buffer = nullptr;
    *size = 0;
    if (!openFile(name, password)) {
        return false;
    }
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(m_archive, m_cursor, 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE)) {
        closeCurrentFile();
        throwError(ZIP_ER_INCONS, 0, kReadText);
    }
    // Tested before the allocation, so a huge size stated in the archive cannot claim the memory
    // first.
    if (info.size > m_maxEntrySize) {
        closeCurrentFile();
        throw std::runtime_error(std::string(kReadText) + " Entry too large");
    }
    const std::size_t length = static_cast<std::size_t>(info.size);
    std::unique_ptr<unsigned char[]> data;
    if (length > 0) {
        // The nothrow form gives a chance to close the entry before bad_alloc is thrown.
        data.reset(new (std::nothrow) unsigned char[length]);
        if (!data) {
            closeCurrentFile();
            throw std::bad_alloc();
        }
    }
    std::size_t got = 0;
    while (got < length) {
        const std::size_t n = read(data.get() + got, length - got);
        // No bytes before the stated length is reached means that the entry is shorter than the
        // archive says.
        if (n == 0) {
            closeCurrentFile();
            throwError(ZIP_ER_EOF, 0, kReadText);
        }
        got += n;
    }
    // One more read must meet the end: it confirms the length and runs the checksum test.
    unsigned char extra;
    // A failed checksum makes read itself throw, with the entry already closed; data then frees
    // the bytes. A byte delivered here means that the entry is longer than stated.
    if (read(&extra, 1) != 0) {
        closeCurrentFile();
        throwError(ZIP_ER_INCONS, 0, kReadText);
    }
    // With the handle closed, the next request for this name opens the entry again from its
    // beginning.
    closeCurrentFile();
    *buffer = data.release();
    *size = length;
    return true;
}
