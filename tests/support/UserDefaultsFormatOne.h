#pragma once

#include <cstdio>
#include <string>

#include <zlib.h>

#include "engine/store/SGUserDefaultStore.h"

namespace kxtest {

// The entries as a store of the first format ("KXUserDefaults 1"), which the player wrote before each
// entry carried a check of its own and still reads: the header line, per entry "<kind> <key bytes>
// <value bytes>\n", the key, the value and "\n", then "end <entries> <crc-32 of all before, 8 hex>\n".
inline std::string serializeFormatOne(const sg::SGUserDefaultStore::Entries& entries) {
    std::string out = "KXUserDefaults 1\n";
    for (const auto& [key, value] : entries) {
        const std::string text = value.kind == sg::SGUserDefaultStore::Kind::Bool      ? (value.boolean ? "1" : "0")
                                 : value.kind == sg::SGUserDefaultStore::Kind::Integer ? std::to_string(value.integer)
                                                                                       : value.text;
        out += static_cast<char>(value.kind);
        out += ' ' + std::to_string(key.size()) + ' ' + std::to_string(text.size()) + '\n';
        out += key + text + '\n';
    }
    const uLong sum = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "end %zu %08lx\n", entries.size(), static_cast<unsigned long>(sum));
    return out + trailer;
}

} // namespace kxtest
