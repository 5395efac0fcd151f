/*
 * Answers gets and sets from the store, but looks first for the key in the legacy XML file, which
 * is opened and parsed afresh on each call that needs it. On a get, a legacy value wins over the
 * store's: it is put into the store, then removeLegacyKey flushes the store and drops the element.
 * A set stores first and drops the element afterwards, since a later get would otherwise prefer
 * the old value. The path, its flag and the shared object are process-wide and unlocked.
 */
#include "engine/store/SGUserDefault.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <tinyxml2.h>

#include "engine/platform/AtomicFileWrite.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGSystemPaths.h"
#include "engine/store/SGUserDefaultStore.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

SGUserDefault* g_sharedUserDefault = nullptr;

std::string& xmlPathStorage() {
    static std::string path;
    return path;
}

// Tells whether the path has been built; while true, a change of the Caches folder goes unnoticed.
bool g_pathFixed = false;

void fixXMLPath() {
    if (!g_pathFixed) {
        xmlPathStorage() = SGSystemPaths::cachesPath() + "/" + "UserDefault.xml";
        g_pathFixed = true;
    }
}

// The legacy document when the file exists and reads; its root element in root. Null when there is
// nothing to migrate: no file, an unreadable file or no root element (both logged), or a root without
// child elements (the file is then deleted).
std::unique_ptr<tinyxml2::XMLDocument> openLegacyDocument(tinyxml2::XMLElement*& root) {
    root = nullptr;
    const std::string& path = SGUserDefault::getXMLFilePath();
    // Asked without opening: opening a FIFO in place of the file would stall; the read below refuses it.
    if (access(path.c_str(), R_OK) != 0) {
        return nullptr;
    }
    std::size_t size = 0;
    unsigned char* bytes = SGFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (!bytes) {
        SGLog::print("can not read xml file");
        std::fflush(stdout);
        return nullptr;
    }
    auto document = std::make_unique<tinyxml2::XMLDocument>();
    // Parse copies the text into the document, so the buffer can be freed before the tree is used.
    document->Parse(reinterpret_cast<const char*>(bytes), size);
    delete[] bytes;
    root = document->RootElement();
    if (!root) {
        SGLog::print("read root node error");
        std::fflush(stdout);
        return nullptr;
    }
    // Taking out the last key leaves a bare root in the file; the next opening ends here and
    // deletes it, and later ones stop at the access check.
    if (!root->FirstChildElement()) {
        std::remove(path.c_str());
        root = nullptr;
        return nullptr;
    }
    // root points into the document and is valid only as long as the caller keeps it.
    return document;
}

// Writes the document (indented) over the legacy file through a temporary file and a rename, so
// a kill mid-write leaves the previous file whole.
void saveLegacyDocument(const tinyxml2::XMLDocument& document) {
    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    const std::string& path = SGUserDefault::getXMLFilePath();
    std::string reason;
    // CStrSize counts the closing null, which must not reach the file: a size of 39 writes 38
    // bytes.
    const std::size_t length = printer.CStrSize() > 0 ? static_cast<std::size_t>(printer.CStrSize() - 1) : 0;
    if (!writeFileAtomically(path, printer.CStr(), length, 0666, &reason)) {
        SGLog::print("[SGUserDefault] cannot write %s: %s", path.c_str(), reason.c_str());
        std::fflush(stdout);
    }
}

// Looks only at the root's direct children, by exact name. Of duplicates the first is found; the
// next one comes to light once that is removed.
tinyxml2::XMLElement* findKey(tinyxml2::XMLElement* root, const char* key) {
    for (tinyxml2::XMLElement* node = root->FirstChildElement(); node; node = node->NextSiblingElement()) {
        if (std::strcmp(node->Name(), key) == 0) {
            return node;
        }
    }
    return nullptr;
}

} // namespace

SGUserDefault* SGUserDefault::sharedUserDefault() {
    fixXMLPath();
    if (!g_sharedUserDefault) {
        g_sharedUserDefault = new SGUserDefault();
    }
    return g_sharedUserDefault;
}

void SGUserDefault::purgeSharedUserDefault() {
    delete g_sharedUserDefault;
    g_sharedUserDefault = nullptr;
}

void SGUserDefault::forgetFolders() {
    purgeSharedUserDefault();
    SGUserDefaultStore::forgetStandardStore();
    xmlPathStorage().clear();
    // Must be reset along with the path: left true, getXMLFilePath would go on returning the
    // cleared string.
    g_pathFixed = false;
}

const std::string& SGUserDefault::getXMLFilePath() {
    fixXMLPath();
    return xmlPathStorage();
}

// An element without content counts as no value, so a get falls through to the store and leaves
// the element in the file. The text is copied out because the document dies on return.
bool SGUserDefault::legacyValueForKey(const char* key, std::string& text) {
    if (!key) {
        return false;
    }
    tinyxml2::XMLElement* root = nullptr;
    std::unique_ptr<tinyxml2::XMLDocument> document = openLegacyDocument(root);
    if (!document) {
        return false;
    }
    tinyxml2::XMLElement* node = findKey(root, key);
    if (!node || !node->FirstChild() || !node->FirstChild()->Value()) {
        return false;
    }
    text = node->FirstChild()->Value();
    return true;
}

// The file is searched before the flush, so setting a key that has no legacy element costs no disk
// write here.
void SGUserDefault::removeLegacyKey(const char* key, bool keepUnlessSaved) {
    if (!key) {
        return;
    }
    tinyxml2::XMLElement* root = nullptr;
    std::unique_ptr<tinyxml2::XMLDocument> document = openLegacyDocument(root);
    if (!document) {
        return;
    }
    tinyxml2::XMLElement* node = findKey(root, key);
    if (!node) {
        return;
    }
    // The store's file takes the value before the legacy file lets go of it: a kill in between
    // leaves the key in both places, never in neither.
    const bool saved = SGUserDefaultStore::standardStore().flush();
    // A get passes true, as the element may be the only copy on disk. A set passes false: its
    // element is outdated and goes even when the flush failed.
    if (!saved && keepUnlessSaved) {
        return;
    }
    document->DeleteNode(node);
    saveLegacyDocument(*document);
}

bool SGUserDefault::getBoolForKey(const char* key) {
    return getBoolForKey(key, false);
}

bool SGUserDefault::getBoolForKey(const char* key, bool defaultValue) {
    std::string text;
    if (legacyValueForKey(key, text)) {
        // Only the exact text "true" gives true; "1" or "True" is migrated as false.
        const bool value = text == "true";
        SGUserDefaultStore::standardStore().setBool(key, value);
        removeLegacyKey(key, true);
        return value;
    }
    bool value = defaultValue;
    if (key && SGUserDefaultStore::standardStore().boolValue(key, value)) {
        return value;
    }
    return defaultValue;
}

int SGUserDefault::getIntegerForKey(const char* key) {
    return getIntegerForKey(key, 0);
}

int SGUserDefault::getIntegerForKey(const char* key, int defaultValue) {
    std::string text;
    if (legacyValueForKey(key, text)) {
        // atoi reads leading digits and gives 0 for none: "12abc" is migrated as 12 and "abc" as
        // 0, not as the default.
        const int value = std::atoi(text.c_str());
        SGUserDefaultStore::standardStore().setInteger(key, value);
        removeLegacyKey(key, true);
        return value;
    }
    int value = defaultValue;
    if (key && SGUserDefaultStore::standardStore().integerValue(key, value)) {
        return value;
    }
    return defaultValue;
}

std::string SGUserDefault::getStringForKey(const char* key) {
    return getStringForKey(key, std::string());
}

std::string SGUserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    std::string text;
    if (legacyValueForKey(key, text)) {
        SGUserDefaultStore::standardStore().setString(key, text);
        removeLegacyKey(key, true);
        return text;
    }
    std::string value;
    if (key && SGUserDefaultStore::standardStore().stringValue(key, value)) {
        return value;
    }
    return defaultValue;
}

// The store is asked first, which spares parsing the file for keys already moved. A legacy element
// without content does not count here, though keyCount counts it.
bool SGUserDefault::hasKey(const char* key) {
    std::string text;
    return key && (SGUserDefaultStore::standardStore().contains(key) || legacyValueForKey(key, text));
}

std::size_t SGUserDefault::keyCount() {
    std::size_t count = SGUserDefaultStore::standardStore().entries().size();
    tinyxml2::XMLElement* root = nullptr;
    // Held through the loop because it owns the nodes; when it is null, root is null too and only
    // the store's entries count.
    const std::unique_ptr<tinyxml2::XMLDocument> document = openLegacyDocument(root);
    for (tinyxml2::XMLElement* node = root ? root->FirstChildElement() : nullptr; node;
         node = node->NextSiblingElement()) {
        ++count;
    }
    return count;
}

void SGUserDefault::setBoolForKey(const char* key, bool value) {
    if (key) {
        SGUserDefaultStore::standardStore().setBool(key, value);
    }
    removeLegacyKey(key, false);
}

void SGUserDefault::setIntegerForKey(const char* key, int value) {
    if (key) {
        SGUserDefaultStore::standardStore().setInteger(key, value);
    }
    removeLegacyKey(key, false);
}

void SGUserDefault::setStringForKey(const char* key, const std::string& value) {
    if (key) {
        SGUserDefaultStore::standardStore().setString(key, value);
    }
    removeLegacyKey(key, false);
}

bool SGUserDefault::flush() {
    return SGUserDefaultStore::standardStore().flush();
}

bool SGUserDefault::flushUnsavedValues() {
    // Asks for the store without creating it, so an application that never used one ends without
    // making a file.
    SGUserDefaultStore* store = SGUserDefaultStore::standardStoreIfMade();
    return !store || !store->hasUnsavedChanges() || store->flush();
}

} // namespace sg
