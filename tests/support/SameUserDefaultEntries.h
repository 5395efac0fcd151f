#pragma once

#include "engine/store/SGUserDefaultStore.h"

namespace kxtest {

// The same keys, each with the same kind and the same boolean, integer and text members.
inline bool sameEntries(const sg::SGUserDefaultStore::Entries& a, const sg::SGUserDefaultStore::Entries& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& [key, value] : a) {
        const auto other = b.find(key);
        if (other == b.end() || other->second.kind != value.kind || other->second.boolean != value.boolean ||
            other->second.integer != value.integer || other->second.text != value.text) {
            return false;
        }
    }
    return true;
}

}  // namespace kxtest
