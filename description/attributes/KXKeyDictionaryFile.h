#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "description/attributes/KXMessagePackKeys.h"

// Reading and writing of the scrambled key dictionary "Keys.pack": text with one key name per line,
// each byte XOR-ed with byte (i mod 64) of the key stream of KXKeysSettings.
class KXKeyDictionaryFile {
public:
    KXKeyDictionaryFile() = delete;

    // Descrambles the bytes and numbers the lines (split at line feeds only): the n-th non-empty line,
    // counted from 0, gets id n; a repeated name keeps its first id but still uses up an id.
    // userId is the general settings' "User ID" text. Reports nothing: wrong bytes give wrong names.
    static KXKeyTable readKeyTable(const char* bytes, std::size_t length, const std::string& userId);

    // The inverse for the archive writer: the names joined with line feeds, then scrambled.
    static std::string scrambleKeyList(const std::vector<std::string>& names, const std::string& userId);

    // XORs the bytes with the repeating key stream of the user id (its own inverse).
    static std::string scramble(const std::string& bytes, const std::string& userId);
};

// The start-up load's entry point: KXKeyDictionaryFile::readKeyTable.
inline KXKeyTable readKeyTable(const char* bytes, std::size_t length, const std::string& userId)
{
    return KXKeyDictionaryFile::readKeyTable(bytes, length, userId);
}
