#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include <zlib.h>

namespace kxtest {

// The stores of the format before that cost a damaged read the most heap per file byte, as a search
// found them (docs/progress-store.md, "What reading a damaged file costs").

// K entries of 9 bytes, "s 2 0\n", a 2-byte key (digits of base 255, no line end) and a line end, the
// keys in the reverse order, the last line right, and the first key byte of the middle entry changed.
inline std::string smallestEntries(std::size_t count) {
    std::string bytes = "KXUserDefaults 1\n";
    bytes.reserve(bytes.size() + 9 * count + 32);
    const auto digit = [](std::size_t d) { return static_cast<char>(d < '\n' ? d : d + 1); };
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t k = count - 1 - n;
        bytes += "s 2 0\n";
        bytes += digit(k / 255 % 255);
        bytes += digit(k % 255);
        bytes += '\n';
    }
    const uLong sum = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    char last[64];
    std::snprintf(last, sizeof last, "end %zu %08lx\n", count, static_cast<unsigned long>(sum));
    const std::size_t key = 17 + 9 * (count / 2) + 6;
    bytes[key] = bytes[key] == 'b' ? 'c' : 'b';
    return bytes + last;
}

// K lines "xs 1 5\n", each holding a whole entry from its second byte to the first byte of the line
// after the next (two places where an entry starts or ends per 7 bytes, the most there can be), and a
// wrong last line.
inline std::string offsetEntryLines(std::size_t lines) {
    std::string bytes = "KXUserDefaults 1\n";
    bytes.reserve(bytes.size() + 7 * lines + 32);
    for (std::size_t n = 0; n < lines; ++n) {
        bytes += "xs 1 5\n";
    }
    return bytes + "end 1 0badc0de\n";
}

} // namespace kxtest
