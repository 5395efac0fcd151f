/*
 * Serves typed settings from the standard store while moving values out of an older XML file one
 * key at a time. A getter looks in the XML first; a hit goes through the matching setter, which
 * deletes the XML node before storing the value, and is then flushed. A miss falls through to the
 * store and last to the caller's default. The XML is opened and parsed anew for each lookup, so no
 * parsed document is shared between calls.
 */
#include "engine/platform/SGUserDefault.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <tinyxml2.h>

#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGSystemPaths.h"
#include "engine/platform/SGUserDefaultStore.h"

namespace sg {

namespace {

SGUserDefault* g_shared = nullptr;

std::string& xmlPathStorage() {
    static std::string path;
    return path;
}

// Once true, later changes to the environment no longer move the file.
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
    // Probing first keeps the case of no legacy file silent; a failure of the read below is
    // logged.
    std::FILE* probe = std::fopen(path.c_str(), "r");
    if (!probe) {
        return nullptr;
    }
    std::fclose(probe);
    std::size_t size = 0;
    unsigned char* bytes = SGFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (!bytes) {
        std::printf("can not read xml file\n");
        std::fflush(stdout);
        return nullptr;
    }
    auto document = std::make_unique<tinyxml2::XMLDocument>();
    document->Parse(reinterpret_cast<const char*>(bytes), size);
    // Parse has copied the text into the document, so the buffer is no longer needed.
    delete[] bytes;
    root = document->RootElement();
    if (!root) {
        std::printf("read root node error\n");
        std::fflush(stdout);
        return nullptr;
    }
    if (!root->FirstChildElement()) {
        // Removing the last key saves a root without children; the file itself goes here, at the
        // next lookup.
        std::remove(path.c_str());
        root = nullptr;
        return nullptr;
    }
    return document;
}

tinyxml2::XMLElement* findKey(tinyxml2::XMLElement* root, const char* key) {
    // Only direct children of the root are compared, and the first match wins.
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
    if (!g_shared) {
        g_shared = new SGUserDefault();
    }
    return g_shared;
}

void SGUserDefault::purgeSharedUserDefault() {
    // Pointers handed out earlier dangle after this. The next sharedUserDefault call makes a new
    // object; the XML path stays as fixed.
    delete g_shared;
    g_shared = nullptr;
}

const std::string& SGUserDefault::getXMLFilePath() {
    fixXMLPath();
    return xmlPathStorage();
}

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
    // An element without content counts as absent, so the getters go on to the store.
    if (!node || !node->FirstChild() || !node->FirstChild()->Value()) {
        return false;
    }
    // The node's text belongs to the document, which is destroyed on return, hence the copy.
    text = node->FirstChild()->Value();
    return true;
}

void SGUserDefault::removeLegacyKey(const char* key) {
    if (!key) {
        return;
    }
    tinyxml2::XMLElement* root = nullptr;
    std::unique_ptr<tinyxml2::XMLDocument> document = openLegacyDocument(root);
    if (!document) {
        return;
    }
    tinyxml2::XMLElement* node = findKey(root, key);
    if (node) {
        document->DeleteNode(node);
        document->SaveFile(getXMLFilePath().c_str(), false);
    }
}

bool SGUserDefault::getBoolForKey(const char* key) {
    return getBoolForKey(key, false);
}

bool SGUserDefault::getBoolForKey(const char* key, bool defaultValue) {
    std::string text;
    if (legacyValueForKey(key, text)) {
        // Exactly "true" counts; "True" and "1" migrate as false.
        const bool value = text == "true";
        setBoolForKey(key, value);
        flush();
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
        // Text such as "12px" migrates as 12, and text without a leading number as 0 rather than
        // defaultValue.
        const int value = std::atoi(text.c_str());
        setIntegerForKey(key, value);
        flush();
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
        setStringForKey(key, text);
        flush();
        return text;
    }
    std::string value;
    if (key && SGUserDefaultStore::standardStore().stringValue(key, value)) {
        return value;
    }
    return defaultValue;
}

void SGUserDefault::setBoolForKey(const char* key, bool value) {
    // A legacy entry left behind would be read by the next getter and overwrite the new value in
    // the store.
    removeLegacyKey(key);
    if (key) {
        SGUserDefaultStore::standardStore().setBool(key, value);
    }
}

void SGUserDefault::setIntegerForKey(const char* key, int value) {
    removeLegacyKey(key);
    if (key) {
        SGUserDefaultStore::standardStore().setInteger(key, value);
    }
}

void SGUserDefault::setStringForKey(const char* key, const std::string& value) {
    removeLegacyKey(key);
    if (key) {
        SGUserDefaultStore::standardStore().setString(key, value);
    }
}

// The setters do not call this; the getters do after migrating a value.
void SGUserDefault::flush() {
    SGUserDefaultStore::standardStore().flush();
}

} // namespace sg
