#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "player/progress/KXLockStateListener.h"

// The process-wide lock states by name (true = locked; a name enters locked the first time it is
// asked for), stored as one text under "KXP_LockStates" by the settings controller's save: "name:1"
// or "name:0" joined by ';', a name holding ':' or ';' escaped as KXPStoredRecord writes it.
// Listeners run after every replacement of the table, so whoever holds a state reference takes it
// again. Main thread only.
class KXLockStates {
public:
    using Map = std::unordered_map<std::string, bool>;

    // The name's state, inserted locked when absent; valid until the table is replaced.
    static bool& state(const std::string& name);
    static const Map& entries();

    static std::string serialize();
    // Replaces the table by the text's items (first occurrence of a name wins; a missing or
    // non-numeric state reads unlocked, any number but 0 locked), then calls every listener in order,
    // also for the empty text.
    static void deserialize(const std::string& text);
    // Empties the table, then calls every listener (the reset of the progress).
    static void clear();

    // Appends a listener; an empty callback is not added.
    static void addListener(const void* owner, std::function<void()> callback);
    // Removes every listener of the owner; the others keep their order.
    static void removeListeners(const void* owner);
    static std::size_t listenerCount();

private:
    static Map& map();
    static std::vector<KXLockStateListener>& listeners();
    static void notify();
};
