/*
 * Turns scrambled bytes into a name-to-id table, and a list of names back into such bytes. Both
 * directions go through scramble, so reader and writer must use user ids that yield the same key
 * stream.
 */
#include "description/attributes/KXKeyDictionaryFile.h"

#include "description/attributes/KXKeysSettings.h"

std::string KXKeyDictionaryFile::scramble(const std::string& bytes, const std::string& userId)
{
    const KXKeysSettings::Stream stream = KXKeysSettings::keyStream(userId);
    std::string result(bytes);
    for (std::size_t i = 0; i < result.size(); ++i) {
        // The stream repeats after 64 bytes, so byte 70 uses stream byte 6.
        result[i] = static_cast<char>(static_cast<unsigned char>(result[i]) ^ stream[i % KXKeysSettings::kStreamLength]);
    }
    return result;
}

KXKeyTable KXKeyDictionaryFile::readKeyTable(const char* bytes, std::size_t length, const std::string& userId)
{
    KXKeyTable table;
    table.max_load_factor(1.0f);
    if (bytes == nullptr || length == 0) {
        return table;
    }
    const std::string text = scramble(std::string(bytes, length), userId);
    std::int32_t counter = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            // The lines "a", "", "b", "a", "c" give a = 0, b = 1 and c = 3: emplace ignores the
            // second "a", but the counter still moves on.
            table.emplace(text.substr(start, end - start), counter);
            ++counter;
        }
        start = end + 1;
    }
    return table;
}

std::string KXKeyDictionaryFile::scrambleKeyList(const std::vector<std::string>& names, const std::string& userId)
{
    std::string text;
    for (const std::string& name : names) {
        text += name;
        text += '\n';
    }
    return scramble(text, userId);
}
