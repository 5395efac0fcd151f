#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

    // Default bound on the memory that the decoded objects of one entry may take.
    static constexpr std::size_t kDefaultMaxDecodedSize = std::size_t(256) << 20;

    // Decodes a whole model entry: its top-level maps in order, up to the end of the data or a nil
    // object, allocated in the zone (strings and binaries keep pointing into data, which must outlive
    // them). The entry is walked in full before anything is built, so a bomb costs no more than the walk:
    // every top-level object must be a map (std::runtime_error "expected a map, found <type>"), the
    // element count of all objects together stays within the entry's byte length (std::runtime_error
    // "more elements than bytes") and their decoded size (one msgpack::object per element) within
    // maxDecodedSize (std::runtime_error "decoded size exceeds <N> bytes"); malformed data throws as
    // unpack does.
    static std::vector<msgpack::object> unpackEntry(const char* data, std::size_t length,
                                                    std::size_t maxDecodedSize, msgpack::zone& zone);

    // The msgpack type name of the object that starts with the byte ("map", "array", "string", ...).
    static const char* typeName(unsigned char first);

private:
    // checkedSize's walk; when elements is given, adds the object's element count to it (a container's
    // slots count when its header is read, before its content) and throws as unpackEntry does once the
    // count passes maxElements or its decoded size passes maxDecodedSize.
    static std::size_t walk(const char* data, std::size_t length, std::size_t offset, std::uint64_t* elements,
                            std::uint64_t maxElements, std::size_t maxDecodedSize);
};
