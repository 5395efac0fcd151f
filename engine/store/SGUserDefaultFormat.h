#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/SGUserDefaultStore.h"

namespace sg {
namespace userdefaults {

// The progress store's file format: the bytes of its entries, their checks and the trailer, written
// and read whole. Both salvages of a damaged file read through these. Stateless; any thread.

// The header of the format a save writes, in which every entry carries a check of its own.
extern const char kHeader[];
// The header of the first format, whose one checksum covers the whole file; still read.
extern const char kFirstHeader[];
// Both headers have this length.
constexpr std::size_t kHeaderLength = 17;

// Where the entries start: after the file's first line where it is a header of either format with at
// most one byte changed or deleted (kHeaderLength, or one less for a deleted byte, the line end
// included); kHeaderLength where it is none.
std::size_t headerEnd(const std::string& bytes);

// The CRC-32 (zlib's) of the first length bytes.
std::uint32_t checksum(const std::string& bytes, std::size_t length);
// The CRC-32 of crc's bytes followed by the length bytes at data.
std::uint32_t addToChecksum(std::uint32_t crc, const char* data, std::size_t length);

// True for a kind byte: 'b' bool, 'i' integer, 's' string.
inline bool isKind(char byte) {
    return byte == 'b' || byte == 'i' || byte == 's';
}

// Reads an unsigned decimal number at data[at] ending at the delimiter, within size bytes, at most
// limit; false on anything else, a leading zero or overflow. at moves past the delimiter.
bool readNumber(const char* data, std::size_t size, std::size_t& at, char delimiter, std::uint64_t limit,
                std::uint64_t& out);
bool readNumber(const std::string& bytes, std::size_t& at, char delimiter, std::uint64_t limit, std::uint64_t& out);

// The value as text: "1" or "0", decimal digits, or the string itself.
std::string textOf(const SGUserDefaultStore::Value& value);
// Null when the value bytes suit the kind (a bool is "0" or "1", an integer a whole decimal number),
// else the reason.
const char* valueFault(char kind, const char* text, std::size_t length);
// The value that bytes which suit the kind hold.
SGUserDefaultStore::Value valueOf(char kind, const char* text, std::size_t length);

// Where one entry lies in a file's bytes: its first byte, its key's first byte, its key's length and
// the byte after its line end.
struct Span {
    std::size_t start = 0;
    std::size_t key = 0;
    std::size_t keyLength = 0;
    std::size_t end = 0;
};

// Where the entry of the first format at at lies before limit: its first line "<kind> <key bytes> <value
// bytes>\n" (lengths without leading zeros) and the line end those lengths put after its key and value
// (into span; its value not read). Null when it lies so, else the reason: "bad entry" where the first
// line does not read, "cut short" where the bytes end (or limit comes) before those lengths' line end.
const char* firstEntryBounds(const std::string& bytes, std::size_t at, std::size_t limit, Span& span);

// Reads the entry of the first format, "<kind> <key bytes> <value bytes>\n" then the key, the value
// and "\n", starting at at into span and value (its key left out; value may be null). Null when it
// reads whole, else the reason.
const char* readSpan(const std::string& bytes, std::size_t at, Span& span, SGUserDefaultStore::Value* value);

// The first line of an entry of the checked format: "<kind> <key bytes> <value bytes> <check>\n", the
// check being 8 lower-case hex digits of the CRC-32 of the entry's bytes without " <check>".
struct CheckedLine {
    char kind = 0;
    std::uint64_t keyLength = 0;
    std::uint64_t valueLength = 0;
    std::uint32_t check = 0;
    // Where " <check>" starts, and the line's length through its line end.
    std::size_t checkAt = 0;
    std::size_t length = 0;
};

// The longest such line: a kind, two numbers of up to 20 digits, a check, three spaces and the line end.
constexpr std::size_t kLongestCheckedLine = 1 + 1 + 20 + 1 + 20 + 1 + 8 + 1;

// Reads the 8 lower-case hex digits at text (a check or a checksum) into out; false on any other byte.
bool readHex8(const char* text, std::uint32_t& out);
// Reads a checked entry's first line from the size bytes at data. Null when it reads, else the reason
// ("cut short" when the bytes end inside it).
const char* readCheckedLine(const char* data, std::size_t size, CheckedLine& line);
// The check of an entry: the CRC-32 of its first line without " <check>", that line's end, and the
// body (its key, its value and its last line end).
std::uint32_t entryCheck(const char* line, std::size_t checkAt, const char* body, std::size_t bodyLength);
// The check of the entry whose whole first line is line: its line end and body follow one another.
std::uint32_t entryCheck(const char* line, const CheckedLine& read, std::size_t bodyLength);
// The whole length of the entry whose first line is line, into length, when it is at most room.
bool entryLength(const CheckedLine& line, std::size_t room, std::size_t& length);

// The reason a checked entry or a whole file gives when its bytes read but for a checksum.
extern const char kChecksumMismatch[];

// Reads the checked entry starting at at into span and value (its key left out; value may be null).
// Null when it reads whole and its check holds, else the reason.
const char* readCheckedSpan(const std::string& bytes, std::size_t at, Span& span, SGUserDefaultStore::Value* value);

// Reads the trailer "end <entries> <crc-32, 8 hex digits>\n" that must end the bytes at at. Null when it
// does, else the reason.
const char* readTrailer(const std::string& bytes, std::size_t at, std::uint64_t& count, std::uint32_t& stored);
// True when a trailer starts at at and ends the bytes.
bool trailerAt(const std::string& bytes, std::size_t at);
// The trailer that ends a store of count entries whose bytes before it give the checksum sum.
std::string trailerText(std::size_t count, std::uint32_t sum);
// Where the trailer starts when the bytes end with one (its checksum then in stored), else npos.
std::size_t findTrailer(const std::string& bytes, std::uint32_t& stored);

// The file form of the entries in the checked format (see SGUserDefaultStore::serialize).
std::string writeStore(const SGUserDefaultStore::Entries& entries);
// Reads bytes that hold a whole store of either format into out. False with the reason (out then
// empty) when they do not.
bool readWhole(const std::string& bytes, SGUserDefaultStore::Entries& out, std::string* reason);

// Every single changed byte (position and the bits changed) that explains why the first length bytes
// do not give the stored checksum; none when they give it.
std::vector<std::pair<std::size_t, std::uint8_t>> singleByteChanges(const std::string& bytes, std::size_t length,
                                                                      std::uint32_t stored);
// The same from the difference between the checksum of length bytes and the stored one, for a caller
// that has the checksum already.
std::vector<std::pair<std::size_t, std::uint8_t>> singleByteChanges(std::uint32_t difference, std::size_t length);

} // namespace userdefaults
} // namespace sg
