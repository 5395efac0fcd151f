// Arbitrary bytes as "Keys.pack": the first byte gives the length of a "User ID" text taken from the
// following bytes, the rest is the scrambled dictionary. Checks the numbering rules on every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "description/attributes/KXKeyDictionaryFile.h"
#include "description/attributes/KXMessagePackKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t idLength = data[0] % 16 < size - 1 ? data[0] % 16 : size - 1;
    const std::string userId(reinterpret_cast<const char*>(data) + 1, idLength);
    const char* bytes = reinterpret_cast<const char*>(data) + 1 + idLength;
    const std::size_t length = size - 1 - idLength;

    const KXKeyTable table = readKeyTable(bytes, length, userId);
    const std::string text = KXKeyDictionaryFile::scramble(std::string(bytes, length), userId);
    // Scrambling is its own inverse.
    if (KXKeyDictionaryFile::scramble(text, userId) != std::string(bytes, length)) {
        std::abort();
    }
    std::size_t nonEmptyLines = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        nonEmptyLines += end > start ? 1 : 0;
        start = end + 1;
    }
    std::set<std::int32_t> ids;
    for (const auto& entry : table) {
        if (entry.first.empty() || entry.first.find('\n') != std::string::npos || entry.second < 0
            || static_cast<std::size_t>(entry.second) >= nonEmptyLines || !ids.insert(entry.second).second) {
            std::abort();
        }
    }
    KXMessagePackKeys::setKeys(table);
    for (const auto& entry : table) {
        if (KXMessagePackKeys::keyId(entry.first) != entry.second
            || KXMessagePackKeys::keyName(static_cast<std::uint32_t>(entry.second)) != entry.first) {
            std::abort();
        }
    }
    return 0;
}
