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

plist_t parseBytes(const unsigned char* data, std::size_t length) {
    if (!data || length == 0 || length > std::numeric_limits<std::uint32_t>::max()) {
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(length), &root);
    return root;
}

plist_t parseFile(SGFileUtils& files, const std::string& path) {
    std::size_t size = 0;
    unsigned char* bytes = files.getFileData(path.c_str(), "rb", &size);
    if (!bytes) {
        return nullptr;
    }
    plist_t root = parseBytes(bytes, size);
    delete[] bytes;
    return root;
}

bool fillDictionary(SGDictionary* target, plist_t source, int depth);
bool fillArray(SGArray* target, plist_t source, int depth);

// The engine value of one property-list value: a new object (one reference, caller's), null for a
// kind that has no engine form. ok turns false when the nesting is too deep.
SGObject* engineValue(plist_t node, int depth, bool& ok) {
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        SGDictionary* dict = new SGDictionary();
        if (!fillDictionary(dict, node, depth + 1)) {
            dict->release();
            ok = false;
            return nullptr;
        }
        return dict;
    }
    case PLIST_ARRAY: {
        SGArray* array = new SGArray();
        if (!fillArray(array, node, depth + 1)) {
            array->release();
            ok = false;
            return nullptr;
        }
        return array;
    }
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        SGString* value = new SGString(text ? text : "");
        std::free(text);
        return value;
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

bool fillDictionary(SGDictionary* target, plist_t source, int depth) {
    if (depth > kMaxNesting) {
        return false;
    }
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(source, &iter);
    if (!iter) {
        return true;
    }
    bool ok = true;
    while (ok) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(source, iter, &key, &item);
        if (!item) {
            std::free(key);
            break;
        }
        SGObject* value = engineValue(item, depth, ok);
        if (value) {
            target->setObject(value, std::string(key ? key : ""));
            value->release();
        }
        std::free(key);
    }
    std::free(iter);
    return ok;
}

bool fillArray(SGArray* target, plist_t source, int depth) {
    if (depth > kMaxNesting) {
        return false;
    }
    const std::uint32_t count = plist_array_get_size(source);
    bool ok = true;
    for (std::uint32_t i = 0; i < count && ok; ++i) {
        SGObject* value = engineValue(plist_array_get_item(source, i), depth, ok);
        if (value) {
            target->addObject(value);
            value->release();
        }
    }
    return ok;
}

// A new dictionary mapped from a property-list root; null unless the root is a dictionary.
SGDictionary* dictionaryFromRoot(plist_t root, const char** reason) {
    if (!root) {
        *reason = "not a property list";
        return nullptr;
    }
    if (plist_get_node_type(root) != PLIST_DICT) {
        *reason = "the root is not a dictionary";
        return nullptr;
    }
    SGDictionary* dict = new SGDictionary();
    if (!fillDictionary(dict, root, 0)) {
        dict->release();
        *reason = "containers nested too deeply";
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
    const PlistTree root(parseFile(*this, fullPathForFilename(filename.c_str())));
    const char* reason = nullptr;
    return dictionaryFromRoot(root.get(), &reason);
}

SGDictionary* SGFileUtilsPosix::createSGDictionaryWithData(const unsigned char* data, std::size_t length) {
    const PlistTree root(parseBytes(data, length));
    const char* reason = nullptr;
    SGDictionary* dict = dictionaryFromRoot(root.get(), &reason);
    if (!dict) {
        std::printf("parse PLIST error: %s\n", reason);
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
    const PlistTree root(parseFile(*this, fullPathForFilename(filename.c_str())));
    SGArray* array = new SGArray();
    if (root.get() && plist_get_node_type(root.get()) == PLIST_ARRAY && !fillArray(array, root.get(), 0)) {
        array->removeAllObjects();
    }
    return array;
}

} // namespace sg
