#pragma once

#include <cstddef>

#include <msgpack.hpp>

// Bounded reading of msgpack objects from untrusted bytes. Before msgpack builds an object the bytes
// are walked once: every declared element count must fit in the bytes that remain (an array element
// takes at least one byte, a map entry two) and containers may nest at most kMaxDepth deep, so a short
// header cannot request a huge allocation and deep nesting cannot exhaust the stack.
class KXMessagePackReader {
public:
    KXMessagePackReader() = delete;

    static constexpr std::size_t kMaxDepth = 64;

    // Reads the object that starts at offset and advances offset past it. The object references the
    // buffer (strings and binaries are not copied), so the buffer must outlive the handle.
    // Throws msgpack::insufficient_bytes for truncated data, msgpack::parse_error for a reserved
    // byte, msgpack::array_size_overflow / map_size_overflow for counts beyond the remaining bytes
    // and msgpack::depth_size_overflow for nesting deeper than kMaxDepth.
    static msgpack::object_handle unpack(const char* data, std::size_t length, std::size_t& offset);

    // The size in bytes of the well-formed object at offset, checked as above.
    static std::size_t checkedSize(const char* data, std::size_t length, std::size_t offset);
};
