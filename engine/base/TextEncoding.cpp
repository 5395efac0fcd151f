/*
 * Counts, trims and copies zero-terminated 16-bit text, and turns UTF-8 into it for the labels.
 * The conversion reads a lead byte, takes the sequence's size from it, gathers the payload bits of
 * the following bytes, and collects units in a vector before copying them into an array the caller
 * owns. The functions share no state, so they can be called in any order.
 */
#include "engine/base/TextEncoding.h"

#include <cstddef>

namespace sg {

namespace {

// Bytes of a UTF-8 sequence by its lead byte: 1 for bytes that cannot lead, then 2 to 6.
int sequenceLength(unsigned char lead) {
    // Bytes 0x80 to 0xBF only continue a character and 0xFE and 0xFF occur in none, so they count
    // as one byte, as ASCII does; utf8ToUtf16 tells the two apart.
    if (lead < 0xC0 || lead >= 0xFE) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    if (lead < 0xF8) {
        return 4;
    }
    if (lead < 0xFC) {
        return 5;
    }
    return 6;
}

} // namespace

int utf16Length(const unsigned short* text) {
    int length = 0;
    if (text) {
        while (text[length] != 0) {
            ++length;
        }
    }
    return length;
}

int utf16LastIndexNotChar(const std::vector<unsigned short>& units, unsigned short ch) {
    for (int i = static_cast<int>(units.size()) - 1; i >= 0; --i) {
        if (units[static_cast<std::size_t>(i)] != ch) {
            return i;
        }
    }
    return -1;
}

bool isUnicodeSpace(unsigned short unit) {
    return (unit >= 9 && unit <= 13) || unit == 32 || unit == 133 || unit == 160 || unit == 5760 ||
           (unit >= 8192 && unit <= 8202) || unit == 8232 || unit == 8233 || unit == 8239 || unit == 8287 ||
           unit == 12288;
}

void utf16TrimTrailingSpace(std::vector<unsigned short>& units) {
    while (!units.empty() && isUnicodeSpace(units.back())) {
        units.pop_back();
    }
}

unsigned short* utf8ToUtf16(const char* text, int length, int* count) {
    if (count) {
        *count = 0;
    }
    if (!text) {
        return nullptr;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // Bytes available from position i: stops at the 0 and, with a length, at the limit.
    auto available = [&](std::size_t i) { return bytes[i] != 0 && (length < 0 || i < static_cast<std::size_t>(length)); };
    std::vector<unsigned short> units;
    std::size_t i = 0;
    while (available(i)) {
        const unsigned char lead = bytes[i];
        const int size = sequenceLength(lead);
        if (size == 1) {
            // Size 1 covers both ASCII, kept as it is, and bytes that cannot lead, which become
            // 0xFFFF.
            units.push_back(lead < 0x80 ? lead : 0xFFFF);
            ++i;
            continue;
        }
        // Keeps the lead's payload bits. For E2 82 AC the size is 3 and the mask 0x0F, so value
        // goes 0x2, 0x82, 0x20AC.
        unsigned int value = lead & (0xFFu >> (size + 1));
        bool valid = true;
        bool truncated = false;
        for (int k = 1; k < size; ++k) {
            if (!available(i + static_cast<std::size_t>(k))) {
                truncated = true;
                break;
            }
            const unsigned char next = bytes[i + static_cast<std::size_t>(k)];
            if (next < 0x80 || next > 0xBF) {
                // The loop goes on after a bad byte, because a text end further along must still
                // be noticed as truncation.
                valid = false;
            }
            value = (value << 6) | (next & 0x3Fu);
        }
        if (truncated) {
            units.push_back(0xFFFF);
            break;
        }
        units.push_back(valid ? static_cast<unsigned short>(value & 0xFFFFu) : 0xFFFF);
        i += static_cast<std::size_t>(size);
    }
    // The extra unit holds the terminator, so an empty text gives an array of one 0, not null.
    unsigned short* result = new unsigned short[units.size() + 1];
    for (std::size_t k = 0; k < units.size(); ++k) {
        result[k] = units[k];
    }
    result[units.size()] = 0;
    if (count) {
        *count = static_cast<int>(units.size());
    }
    return result;
}

std::vector<unsigned short> utf16ToVector(const unsigned short* text) {
    std::vector<unsigned short> units;
    if (text) {
        for (; *text != 0; ++text) {
            units.push_back(*text);
        }
    }
    return units;
}

} // namespace sg
