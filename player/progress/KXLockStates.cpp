/*
 * Keeps a table of named flags and a list of callbacks, both process-wide. state() hands out
 * references straight into the table, so deserialize() and clear(), which empty it, finish by
 * calling notify() to let holders fetch new ones. serialize() writes the text that deserialize()
 * reads back.
 */
#include "player/progress/KXLockStates.h"

#include <algorithm>
#include <cstdlib>

#include "player/progress/KXPNumberText.h"
#include "player/progress/KXPStoredRecord.h"

KXLockStates::Map& KXLockStates::map()
{
    // Allocated once and not deleted, so references stay usable while other statics are destroyed
    // at exit.
    static Map* const states = [] {
        Map* made = new Map();
        made->max_load_factor(1.0f);
        return made;
    }();
    return *states;
}

std::vector<KXLockStateListener>& KXLockStates::listeners()
{
    static std::vector<KXLockStateListener>* const list = new std::vector<KXLockStateListener>();
    return *list;
}

bool& KXLockStates::state(const std::string& name)
{
    // emplace leaves an existing entry alone, so true applies to a new name only. The reference
    // survives later insertions, since unordered_map does not move its elements when it rehashes.
    return map().emplace(name, true).first->second;
}

const KXLockStates::Map& KXLockStates::entries()
{
    return map();
}

std::string KXLockStates::serialize()
{
    std::string out;
    for (const auto& [name, locked] : map()) {
        if (!out.empty()) {
            out += ";";
        }
        out += KXPStoredRecord::write(name, locked ? "1" : "0");
    }
    return out;
}

void KXLockStates::deserialize(const std::string& text)
{
    map().clear();
    for (const std::string& item : KXPStoredRecord::records(text)) {
        std::string name;
        std::string rest;
        KXPStoredRecord::read(item, name, rest);
        const char* at = rest.c_str();
        long long number = 0;
        // "2" reads as locked; "0", an empty rest, plain letters or a number too large for long
        // long read as unlocked.
        const bool locked = KXPNumberText::readInt64(at, number) && number != 0;
        map().emplace(name, locked);
    }
    // Comes after the table is filled, so a callback that asks for its state again sees the loaded
    // value rather than a new locked entry.
    notify();
}

void KXLockStates::clear()
{
    map().clear();
    notify();
}

void KXLockStates::addListener(const void* owner, std::function<void()> callback)
{
    // Calling an empty std::function throws, and notify() calls each entry without a check.
    if (callback) {
        listeners().push_back(KXLockStateListener{owner, std::move(callback)});
    }
}

void KXLockStates::removeListeners(const void* owner)
{
    std::vector<KXLockStateListener>& list = listeners();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [owner](const KXLockStateListener& listener) { return listener.owner == owner; }),
               list.end());
}

std::size_t KXLockStates::listenerCount()
{
    return listeners().size();
}

void KXLockStates::notify()
{
    // A callback may add or remove listeners: walk a copy.
    const std::vector<KXLockStateListener> list = listeners();
    // A listener removed by an earlier callback still runs in this round, and one added now waits
    // for the next.
    for (const KXLockStateListener& listener : list) {
        listener.callback();
    }
}
