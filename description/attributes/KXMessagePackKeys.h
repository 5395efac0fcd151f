#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

// Table of key names to key ids, as read from "Keys.pack" and installed by setKeys.
using KXKeyTable = std::unordered_map<std::string, std::int32_t>;

// The process-wide key dictionary: key names such as "value" to the integer ids used in msgpack
// maps, and back. Empty until setKeys; before that only "id", "Class Name", "value" and "User ID"
// resolve for reading, through fixed fallback ids. Main thread only.
class KXMessagePackKeys {
public:
    KXMessagePackKeys() = delete;

    // The installed id of a name; throws std::runtime_error "A key is not present" when absent.
    static int keyId(const std::string& name);
    // The installed id, else the fallback id of the four built-in names when no installed name
    // owns that id, else -1.
    static int keyIdNoThrow(const std::string& name);
    // The name of an installed id; throws std::out_of_range naming the id for one that is not installed.
    static const std::string& keyName(std::uint32_t id);
    // Replaces the dictionary with the table (unless it is the dictionary's own) and rebuilds
    // the reverse table; when two names share an id the one met later in the walk wins.
    static void setKeys(const KXKeyTable& table);
    // The installed name-to-id table.
    static const KXKeyTable& keys();

    // Key-collection mode: off at start; puts then only record their key names.
    static bool isCollecting();
    static void setCollecting(bool collecting);
    static void collectKey(const std::string& name);
    static const std::set<std::string>& collectedKeys();

    // The fixed fallback ids of the built-in names.
    static constexpr int kFallbackId = 42;
    static constexpr int kFallbackClassName = 33;
    static constexpr int kFallbackValue = 10;
    static constexpr int kFallbackUserId = 50;
};
