/*
 * Builds a typed value from a plain C++ one, setting the kind together with the one member that
 * holds its data, so tests can list a store's entries inline.
 */
#pragma once

#include <cstdint>
#include <string>

#include "tools/store_checker/lib/StoreCase.h"

namespace kxcheck {

// Values of each kind, for stores built by hand.
inline Value integer(std::int64_t number) {
    Value value;
    value.kind = sg::SGUserDefaultStore::Kind::Integer;
    value.integer = number;
    return value;
}

inline Value boolean(bool flag) {
    Value value;
    value.kind = sg::SGUserDefaultStore::Kind::Bool;
    value.boolean = flag;
    return value;
}

inline Value text(const std::string& bytes) {
    Value value;
    value.kind = sg::SGUserDefaultStore::Kind::String;
    // The bytes go in unescaped and unchecked, so a colon, space or line end stays in the value.
    value.text = bytes;
    return value;
}

} // namespace kxcheck
