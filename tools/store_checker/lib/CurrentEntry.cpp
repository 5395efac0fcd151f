#include "tools/store_checker/lib/CurrentEntry.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace kxcheck {

namespace {

using Kind = sg::SGUserDefaultStore::Kind;

// The CRC-32 (reflected, polynomial 0xedb88320) register's step for one byte, and a way back: the top
// byte of each table entry is its own, so a step with a zero byte can be undone.
struct CrcTables {
    std::array<std::uint32_t, 256> step{};
    std::array<std::uint8_t, 256> byTop{};
    CrcTables() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            step[n] = c;
            byTop[c >> 24] = static_cast<std::uint8_t>(n);
        }
    }
    // The register difference one byte earlier, given the one after a byte that both messages share.
    std::uint32_t back(std::uint32_t after) const {
        const std::uint8_t index = byTop[after >> 24];
        return ((after ^ step[index]) << 8) | index;
    }
};

const CrcTables& tables() {
    static const CrcTables built;
    return built;
}

std::uint32_t crcOf(std::uint32_t crc, const char* bytes, std::size_t length) {
    return static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigit(char c) {
    return digit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

bool CurrentEntry::read(const std::string& bytes, std::size_t at, std::size_t limit, CurrentEntry& out,
                        std::size_t changeAt, char changeTo) {
    out = CurrentEntry();
    out.start = at;
    out.changeAt = changeAt;
    out.changeTo = changeTo;
    limit = std::min(limit, bytes.size());
    std::size_t place = at;
    const auto next = [&](char& c) {
        if (place >= limit) {
            return false;
        }
        c = out.byteAt(bytes, place++);
        return true;
    };
    char c = 0;
    if (!next(out.kind) || (out.kind != 'b' && out.kind != 'i' && out.kind != 's') || !next(c) || c != ' ') {
        return false;
    }
    std::size_t lengths[2] = {0, 0};
    for (std::size_t& length : lengths) {
        std::size_t count = 0;
        while (next(c) && digit(c)) {
            if (++count > 9) {
                return false;
            }
            length = length * 10 + static_cast<std::size_t>(c - '0');
        }
        if (count == 0 || c != ' ' || place > limit) {
            return false;
        }
    }
    out.checkAt = place;
    for (int n = 0; n < 8; ++n) {
        if (!next(c) || hexDigit(c) < 0) {
            return false;
        }
        out.stated = (out.stated << 4) | static_cast<std::uint32_t>(hexDigit(c));
    }
    if (!next(c) || c != '\n') {
        return false;
    }
    out.key = place;
    out.keyLength = lengths[0];
    out.value = out.key + out.keyLength;
    out.valueLength = lengths[1];
    out.end = out.value + out.valueLength + 1;
    return out.end <= limit;
}

std::uint32_t CurrentEntry::sum(const std::string& bytes) const {
    // The first line without ` <check>`, its line end, then the key, the value and the last line end.
    std::uint32_t crc = crcOf(0, nullptr, 0);
    const auto add = [&](std::size_t from, std::size_t to) {
        if (changeAt >= from && changeAt < to) {
            crc = crcOf(crc, bytes.data() + from, changeAt - from);
            crc = crcOf(crc, &changeTo, 1);
            from = changeAt + 1;
        }
        crc = crcOf(crc, bytes.data() + from, to - from);
    };
    add(start, checkAt - 1);
    add(checkAt + 8, checkAt + 9);
    add(key, end);
    return crc;
}

bool CurrentEntry::holds(const std::string& bytes) const {
    return byteAt(bytes, end - 1) == '\n' && sum(bytes) == stated;
}

std::vector<CurrentEntry> CurrentEntry::mends(const std::string& bytes, std::size_t at, std::size_t limit) {
    std::vector<CurrentEntry> found;
    static const std::string shaping = "0123456789abcdefis \n";
    CurrentEntry entry;
    // A change in the first line (kind, lengths, check or its line end): each byte that can give it
    // meaning, tried at each place.
    for (std::size_t place = at; place < std::min(limit, at + 48); ++place) {
        for (char to : shaping) {
            if (to != bytes[place] && read(bytes, at, limit, entry, place, to) && place < entry.key &&
                entry.holds(bytes)) {
                found.push_back(entry);
            }
        }
    }
    // A change in the key, value or last line end, its first line as it stands.
    if (!read(bytes, at, limit, entry)) {
        return found;
    }
    if (bytes[entry.end - 1] != '\n') {
        CurrentEntry mended;
        if (read(bytes, at, limit, mended, entry.end - 1, '\n') && mended.holds(bytes)) {
            found.push_back(mended);
        }
        return found;
    }
    // The covered bytes differ from a message whose sum is the stated check by one byte, where the
    // register difference walked back from the end over the bytes after it is a table entry.
    const CrcTables& crc = tables();
    std::uint32_t difference = entry.sum(bytes) ^ entry.stated;
    for (std::size_t place = entry.end - 1; place > entry.key; --place) {
        difference = crc.back(difference);
        const std::uint8_t mask = crc.byTop[difference >> 24];
        const std::size_t changed = place - 1;
        if (mask != 0 && crc.step[mask] == difference) {
            CurrentEntry mended;
            const char to = static_cast<char>(static_cast<std::uint8_t>(bytes[changed]) ^ mask);
            if (read(bytes, at, limit, mended, changed, to) && mended.holds(bytes)) {
                found.push_back(mended);
            }
        }
    }
    return found;
}

bool CurrentEntry::pair(const std::string& bytes, std::string& keyOut, Value& valueOut) const {
    keyOut.assign(bytes, key, keyLength);
    std::string text(bytes, value, valueLength);
    if (changeAt >= key && changeAt < value) {
        keyOut[changeAt - key] = changeTo;
    } else if (changeAt >= value && changeAt < value + valueLength) {
        text[changeAt - value] = changeTo;
    }
    valueOut = Value();
    valueOut.kind = static_cast<Kind>(kind);
    if (kind == 'b') {
        valueOut.boolean = text == "1";
        return text == "0" || text == "1";
    }
    if (kind == 'i') {
        const bool negative = !text.empty() && text[0] == '-';
        const std::size_t digits = text.size() - (negative ? 1 : 0);
        if (digits == 0 || digits > 19) {
            return false;
        }
        std::uint64_t magnitude = 0;
        for (std::size_t n = negative ? 1 : 0; n < text.size(); ++n) {
            if (!digit(text[n])) {
                return false;
            }
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[n] - '0');
        }
        valueOut.integer = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        return true;
    }
    valueOut.text = text;
    return true;
}

} // namespace kxcheck
