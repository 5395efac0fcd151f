/*
 * Holds the one key dictionary of the process and answers lookups in both directions. setKeys
 * installs the name-to-id table and derives the reverse table from it; writing uses the strict
 * keyId, reading the lenient keyIdNoThrow. The collected names are kept apart from the installed
 * ones, so collecting works before a dictionary exists.
 */
#include "description/attributes/KXMessagePackKeys.h"

#include <stdexcept>
#include <string>

namespace {

struct KeyDictionary {
    KeyDictionary()
    {
        nameToId.max_load_factor(1.0f);
        idToName.max_load_factor(1.0f);
    }
    KXKeyTable nameToId;
    std::unordered_map<std::uint32_t, std::string> idToName;
    std::set<std::string> collectedKeys;
    bool collecting = false;
};

KeyDictionary& dictionary()
{
    // Built on first use, so a call made during static initialisation elsewhere still finds a
    // constructed dictionary.
    static KeyDictionary instance;
    return instance;
}

int fallbackId(const std::string& name)
{
    if (name == "id") {
        return KXMessagePackKeys::kFallbackId;
    }
    if (name == "Class Name") {
        return KXMessagePackKeys::kFallbackClassName;
    }
    if (name == "value") {
        return KXMessagePackKeys::kFallbackValue;
    }
    if (name == "User ID") {
        return KXMessagePackKeys::kFallbackUserId;
    }
    return -1;
}

} // namespace

int KXMessagePackKeys::keyId(const std::string& name)
{
    const KeyDictionary& d = dictionary();
    auto it = d.nameToId.find(name);
    if (it == d.nameToId.end()) {
        throw std::runtime_error("A key is not present");
    }
    return it->second;
}

int KXMessagePackKeys::keyIdNoThrow(const std::string& name)
{
    const KeyDictionary& d = dictionary();
    auto it = d.nameToId.find(name);
    if (it != d.nameToId.end()) {
        return it->second;
    }
    const int fallback = fallbackId(name);
    // If another installed name owns id 10, "value" gives -1 here; returning 10 would read that
    // other key's entry.
    if (fallback < 0 || d.idToName.count(static_cast<std::uint32_t>(fallback)) != 0) {
        return -1;
    }
    return fallback;
}

const std::string& KXMessagePackKeys::keyName(std::uint32_t id)
{
    const KeyDictionary& d = dictionary();
    const auto found = d.idToName.find(id);
    if (found == d.idToName.end()) {
        throw std::out_of_range("the key dictionary (Keys.pack) has no key with id " + std::to_string(id));
    }
    return found->second;
}

void KXMessagePackKeys::setKeys(const KXKeyTable& table)
{
    KeyDictionary& d = dictionary();
    // keys() returns this very table, so setKeys(keys()) skips the copy and just rebuilds the
    // reverse table.
    if (&table != &d.nameToId) {
        d.nameToId.max_load_factor(table.max_load_factor());
        d.nameToId = table;
    }
    // Ids of the previous table must not linger, as keyIdNoThrow takes them as owned. Clearing
    // also ends the life of references handed out by keyName.
    d.idToName.clear();
    for (const auto& entry : d.nameToId) {
        d.idToName[static_cast<std::uint32_t>(entry.second)] = entry.first;
    }
}

const KXKeyTable& KXMessagePackKeys::keys()
{
    return dictionary().nameToId;
}

bool KXMessagePackKeys::isCollecting()
{
    return dictionary().collecting;
}

void KXMessagePackKeys::setCollecting(bool collecting)
{
    dictionary().collecting = collecting;
}

void KXMessagePackKeys::collectKey(const std::string& name)
{
    // The set keeps a repeated name once and in sorted order; neither setKeys nor setCollecting
    // empties it.
    dictionary().collectedKeys.insert(name);
}

const std::set<std::string>& KXMessagePackKeys::collectedKeys()
{
    return dictionary().collectedKeys;
}
