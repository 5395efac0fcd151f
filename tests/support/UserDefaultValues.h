#pragma once

#include <cstdint>
#include <string>

#include "engine/store/SGUserDefaultStore.h"

namespace kxtest {

// A store value of each kind, for stores written in tests.
inline sg::SGUserDefaultStore::Value integerValue(std::int64_t integer) {
    sg::SGUserDefaultStore::Value value;
    value.kind = sg::SGUserDefaultStore::Kind::Integer;
    value.integer = integer;
    return value;
}

inline sg::SGUserDefaultStore::Value stringValue(const std::string& text) {
    sg::SGUserDefaultStore::Value value;
    value.text = text;
    return value;
}

// The bytes of one entry as a save writes it, without the header and the trailer.
inline std::string entryText(const std::string& key, const sg::SGUserDefaultStore::Value& value) {
    const std::string store = sg::SGUserDefaultStore::serialize({{key, value}});
    return store.substr(17, store.rfind("end ") - 17);
}

} // namespace kxtest
