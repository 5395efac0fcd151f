#pragma once

#include <cstddef>
#include <string>

namespace sg {

// The persistent key/value store of bool, integer and string values (the platform store,
// SGUserDefaultStore::standardStore). On each get and set of a key, a value still found in the legacy
// XML file "UserDefault.xml" (in the Caches folder) is moved into the store once: the store is written
// to disk first, then the key leaves the file, which is replaced atomically. No cache of its own:
// every get asks the store. Main thread only.
class SGUserDefault {
public:
    // The shared object, made on first use; the first call fixes the legacy file's path.
    static SGUserDefault* sharedUserDefault();
    // Forgets the shared object; the path stays fixed.
    static void purgeSharedUserDefault();
    // Forgets the shared object, the process-wide store (values not yet written are dropped) and the
    // legacy file's path: the next use follows the user's folders of that time.
    static void forgetFolders();
    // The legacy file's path: the Caches folder followed by "/UserDefault.xml".
    static const std::string& getXMLFilePath();

    // Migrated legacy value, else the store's value read as the kind, else the default.
    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    // Whether the legacy file or the store holds the key (nothing is moved).
    bool hasKey(const char* key);
    // How many keys the store and the legacy file hold together (a key in both counted twice): no run
    // of numbered keys can be longer.
    std::size_t keyCount();

    // Store the value with its kind; when the key is still in the legacy file, write the store to
    // disk and then take the key out of the file.
    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setStringForKey(const char* key, const std::string& value);

    // Writes the store to disk now; false (reported on standard output by the store) when that fails.
    bool flush();
    // Writes the store when it holds values not yet on disk; true when there was nothing to write or
    // the write succeeded. Makes no store and no file when nothing was ever set. For the application's
    // end and its move to the background.
    static bool flushUnsavedValues();

private:
    SGUserDefault() = default;
    SGUserDefault(const SGUserDefault&) = delete;
    SGUserDefault& operator=(const SGUserDefault&) = delete;

    // The text of the key's element in the legacy file, when it has one (see the get operations).
    static bool legacyValueForKey(const char* key, std::string& text);
    // When the legacy file holds the key: writes the store to disk, then takes the key's element out
    // of the file and replaces the file atomically. With keepUnlessSaved the element stays when the
    // store could not be written.
    static void removeLegacyKey(const char* key, bool keepUnlessSaved);
};

} // namespace sg
