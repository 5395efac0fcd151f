#include "engine/platform/SGFileUtilsPosix.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include <plist/plist.h>

#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/platform/AtomicFileWrite.h"
#include "engine/platform/SGSystemPaths.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

// Containers nested deeper than this are refused rather than walked.
constexpr int kMaxNesting = 256;

std::string& resourceRootStorage() {
    static std::string root;
    return root;
}

// Owns one libplist tree.
class PlistTree {
public:
    explicit PlistTree(plist_t node) : node(node) {}
    ~PlistTree() {
        if (node) {
            plist_free(node);
        }
    }
    PlistTree(const PlistTree&) = delete;
    PlistTree& operator=(const PlistTree&) = delete;
    plist_t get() const { return node; }

private:
    plist_t node;
};

// The shortest decimal text that reads back as the same double, as the platform prints a real.
std::string realText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    char text[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

const char* const kNotAPropertyList = "not a property list";
const char* const kZeroCharacter = "a key or string holds U+0000";

std::uint64_t bigEndian(const unsigned char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Whether a binary property list holds a string object (ASCII or UTF-16, keys included) with a zero
// character. The property-list library asserts on such a key or string when it is read, so these
// lists are refused before they are parsed. Objects the library would refuse anyway are passed over.
bool binaryHoldsZeroCharacter(const unsigned char* data, std::size_t length) {
    constexpr std::size_t kHeader = 8;
    constexpr std::size_t kTrailer = 32;
    if (length < kHeader + kTrailer) {
        return false;
    }
    const unsigned char* trailer = data + length - kTrailer;
    const std::size_t offsetSize = trailer[6];
    const std::uint64_t objects = bigEndian(trailer + 8, 8);
    const std::uint64_t table = bigEndian(trailer + 24, 8);
    if (offsetSize == 0 || offsetSize > 8 || table >= length || objects > (length - table) / offsetSize) {
        return false;
    }
    for (std::uint64_t i = 0; i < objects; ++i) {
        const std::uint64_t at = bigEndian(data + table + i * offsetSize, offsetSize);
        if (at >= length) {
            continue;
        }
        const unsigned kind = data[at] >> 4;
        if (kind != 0x5 && kind != 0x6) {
            continue;
        }
        std::uint64_t count = data[at] & 0x0F;
        std::size_t pos = static_cast<std::size_t>(at) + 1;
        if (count == 0x0F) {
            // The length follows as an integer object: marker 0x1N, then 2^N big-endian bytes.
            if (pos >= length || (data[pos] >> 4) != 0x1 || (data[pos] & 0x0F) > 3) {
                continue;
            }
            const std::size_t bytes = std::size_t(1) << (data[pos] & 0x0F);
            if (bytes > length - pos - 1) {
                continue;
            }
            count = bigEndian(data + pos + 1, bytes);
            pos += 1 + bytes;
        }
        const std::size_t unit = kind == 0x5 ? 1 : 2;
        if (count > (length - pos) / unit) {
            continue;
        }
        for (std::uint64_t c = 0; c < count; ++c) {
            const unsigned char* character = data + pos + c * unit;
            if (character[0] == 0 && (unit == 1 || character[1] == 0)) {
                return true;
            }
        }
    }
    return false;
}

// The parsed tree, or null with the reason.
plist_t parseBytes(const unsigned char* data, std::size_t length, const char** reason) {
    *reason = kNotAPropertyList;
    if (!data || length == 0 || length > std::numeric_limits<std::uint32_t>::max()) {
        return nullptr;
    }
    static const char kBinaryMagic[] = "bplist00";
    const bool binary = length >= 8 && std::memcmp(data, kBinaryMagic, 8) == 0;
    // XML has no place for U+0000 at all; a raw zero byte inside it would reach the library's
    // assertion. Zero bytes that only pad the end of the text are left out of the parse.
    if (!binary) {
        while (length > 0 && data[length - 1] == 0) {
            --length;
        }
    }
    if (binary ? binaryHoldsZeroCharacter(data, length) : std::memchr(data, 0, length) != nullptr) {
        *reason = kZeroCharacter;
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(length), &root);
    return root;
}

plist_t parseFile(SGFileUtils& files, const std::string& path, const char** reason) {
    std::size_t size = 0;
    unsigned char* bytes = files.getFileData(path.c_str(), "rb", &size);
    if (!bytes) {
        *reason = "the file does not read";
        return nullptr;
    }
    plist_t root = parseBytes(bytes, size, reason);
    delete[] bytes;
    return root;
}

const char* const kTooDeep = "containers nested too deeply";

bool fillDictionary(SGDictionary* target, plist_t source, int depth, const char*& failure);
bool fillArray(SGArray* target, plist_t source, int depth, const char*& failure);

// The engine value of one property-list value: a new object (one reference, caller's), null for a
// kind that has no engine form. failure names the fault (too deep a nesting, a string holding
// U+0000) and stays null while all is well.
SGObject* engineValue(plist_t node, int depth, const char*& failure) {
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        SGDictionary* dict = new SGDictionary();
        if (!fillDictionary(dict, node, depth + 1, failure)) {
            dict->release();
            return nullptr;
        }
        return dict;
    }
    case PLIST_ARRAY: {
        SGArray* array = new SGArray();
        if (!fillArray(array, node, depth + 1, failure)) {
            array->release();
            return nullptr;
        }
        return array;
    }
    case PLIST_STRING: {
        // Read through the length-aware getter: a string whose length disagrees with its C text holds
        // U+0000, on which the copying getter asserts.
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        if (text && std::strlen(text) != length) {
            failure = kZeroCharacter;
            return nullptr;
        }
        return new SGString(text ? std::string(text, static_cast<std::size_t>(length)) : std::string());
    }
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return new SGString(flag ? "1" : "0");
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The reader keeps negative integers as their 64-bit two's complement.
        return new SGString(std::to_string(static_cast<std::int64_t>(value)));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return new SGString(realText(value));
    }
    default:
        return nullptr;
    }
}

bool fillDictionary(SGDictionary* target, plist_t source, int depth, const char*& failure) {
    if (depth > kMaxNesting) {
        failure = kTooDeep;
        return false;
    }
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(source, &iter);
    if (!iter) {
        return true;
    }
    while (!failure) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(source, iter, &key, &item);
        if (!item) {
            std::free(key);
            break;
        }
        SGObject* value = engineValue(item, depth, failure);
        if (value) {
            target->setObject(value, std::string(key ? key : ""));
            value->release();
        }
        std::free(key);
    }
    std::free(iter);
    return !failure;
}

bool fillArray(SGArray* target, plist_t source, int depth, const char*& failure) {
    if (depth > kMaxNesting) {
        failure = kTooDeep;
        return false;
    }
    const std::uint32_t count = plist_array_get_size(source);
    for (std::uint32_t i = 0; i < count && !failure; ++i) {
        SGObject* value = engineValue(plist_array_get_item(source, i), depth, failure);
        if (value) {
            target->addObject(value);
            value->release();
        }
    }
    return !failure;
}

// A new dictionary mapped from a property-list root; null unless the root is a dictionary. A null
// root keeps the reason that the parse gave.
SGDictionary* dictionaryFromRoot(plist_t root, const char** reason) {
    if (!root) {
        return nullptr;
    }
    if (plist_get_node_type(root) != PLIST_DICT) {
        *reason = "the root is not a dictionary";
        return nullptr;
    }
    SGDictionary* dict = new SGDictionary();
    const char* failure = nullptr;
    if (!fillDictionary(dict, root, 0, failure)) {
        dict->release();
        *reason = failure;
        return nullptr;
    }
    return dict;
}

plist_t plistValue(SGObject* value, int depth);

plist_t plistDictionary(SGDictionary* dict, int depth) {
    plist_t node = plist_new_dict();
    if (depth > kMaxNesting || dict->getKeyKind() != SGDictionary::kKeyKindString) {
        return node;
    }
    for (SGDictElement* element = dict->firstElement(); element; element = element->nextElement()) {
        plist_t item = plistValue(element->getObject(), depth + 1);
        if (item) {
            plist_dict_set_item(node, element->getStrKey().c_str(), item);
        }
    }
    return node;
}

// The property-list form of an engine value, or null for values that have none.
plist_t plistValue(SGObject* value, int depth) {
    if (!value) {
        return nullptr;
    }
    if (SGDictionary* dict = dynamic_cast<SGDictionary*>(value)) {
        return plistDictionary(dict, depth);
    }
    if (SGString* text = dynamic_cast<SGString*>(value)) {
        return plist_new_string(text->getCString());
    }
    if (SGArray* array = dynamic_cast<SGArray*>(value)) {
        plist_t node = plist_new_array();
        if (depth > kMaxNesting) {
            return node;
        }
        for (unsigned int i = 0; i < array->count(); ++i) {
            SGObject* item = array->objectAtIndex(i);
            if (!item) {
                break;
            }
            plist_t mapped = plistValue(item, depth + 1);
            if (mapped) {
                plist_array_append_item(node, mapped);
            }
        }
        return node;
    }
    return nullptr;
}

// Writes all bytes to a new file beside the target, syncs it and renames it over the target.
bool writeAtomically(const std::string& path, const char* bytes, std::size_t length) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    if (fchmod(fd, 0644) != 0) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    return finishAtomicWrite(fd, temporary, path, bytes, length);
}

} // namespace

void SGFileUtilsPosix::setResourceRoot(const std::string& path) {
    std::string root = path;
    if (!root.empty() && root[0] != '/') {
        char* current = getcwd(nullptr, 0);
        if (current) {
            root = std::string(current) + "/" + root;
            std::free(current);
        }
    }
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    resourceRootStorage() = root;
}

const std::string& SGFileUtilsPosix::getResourceRoot() {
    return resourceRootStorage();
}

std::string SGFileUtilsPosix::resourceFolder() {
    std::string root = resourceRootStorage();
    if (root.empty() || root[0] != '/') {
        char* current = getcwd(nullptr, 0);
        std::string base = current ? current : ".";
        std::free(current);
        root = root.empty() ? base : base + "/" + root;
    }
    if (root.back() != '/') {
        root += '/';
    }
    return root;
}

std::string SGFileUtilsPosix::getWritablePath() {
    const std::string path = SGSystemPaths::dataPath();
    SGSystemPaths::makeDirectories(path);
    return path + "/";
}

bool SGFileUtilsPosix::isFileExist(const std::string& filePath) {
    if (filePath.empty()) {
        return false;
    }
    struct stat info;
    if (filePath[0] == '/') {
        return stat(filePath.c_str(), &info) == 0;
    }
    // A resource needs a file part: a path ending in "/" names none.
    if (filePath.back() == '/') {
        return false;
    }
    return stat((resourceFolder() + filePath).c_str(), &info) == 0;
}

std::string SGFileUtilsPosix::pathToOpen(const std::string& path) {
    return path.empty() || path[0] == '/' ? path : resourceFolder() + path;
}

std::string SGFileUtilsPosix::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                                 const std::string& filename) {
    if (filename.empty()) {
        return std::string();
    }
    struct stat info;
    const std::string path = directory.size() > 0 && directory[0] == '/' ? directory + filename
                                                                         : resourceFolder() + directory + filename;
    return stat(path.c_str(), &info) == 0 ? path : std::string();
}

SGDictionary* SGFileUtilsPosix::createSGDictionaryWithContentsOfFile(const std::string& filename) {
    const char* reason = nullptr;
    const PlistTree root(parseFile(*this, fullPathForFilename(filename.c_str()), &reason));
    return dictionaryFromRoot(root.get(), &reason);
}

SGDictionary* SGFileUtilsPosix::createSGDictionaryWithData(const unsigned char* data, std::size_t length) {
    const char* reason = nullptr;
    const PlistTree root(parseBytes(data, length, &reason));
    SGDictionary* dict = dictionaryFromRoot(root.get(), &reason);
    if (!dict) {
        SGLog::print("parse PLIST error: %s", reason);
    }
    return dict;
}

bool SGFileUtilsPosix::writeToFile(SGDictionary* dict, const std::string& fullPath) {
    if (!dict || fullPath.empty()) {
        return false;
    }
    const PlistTree root(plistDictionary(dict, 0));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) {
        return false;
    }
    const bool ok = writeAtomically(fullPath, xml, length);
    plist_to_xml_free(xml);
    return ok;
}

SGArray* SGFileUtilsPosix::createSGArrayWithContentsOfFile(const std::string& filename) {
    const char* reason = nullptr;
    const PlistTree root(parseFile(*this, fullPathForFilename(filename.c_str()), &reason));
    SGArray* array = new SGArray();
    const char* failure = nullptr;
    if (root.get() && plist_get_node_type(root.get()) == PLIST_ARRAY && !fillArray(array, root.get(), 0, failure)) {
        array->removeAllObjects();
    }
    return array;
}

} // namespace sg
