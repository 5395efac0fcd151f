/*
 * Reads msgpack in two passes: walk steps over the raw bytes and builds nothing, then msgpack
 * builds objects from the range that walk measured. unpack does this for one object at the
 * caller's offset, while unpackEntry does it for a run of maps and carries one element total
 * across them. Both let strings and binaries point into the input buffer, so it must stay alive
 * and unchanged while the results are in use.
 */
#include "description/attributes/KXMessagePackReader.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The caller must have checked that the bytes exist. For 0x01 0x02 the value goes 0, 1, then (1 <<
// 8) | 2 = 258.
std::uint64_t readBigEndian(const unsigned char* p, std::size_t bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// Answering true makes msgpack point into the input instead of copying the payload into the zone.
bool referenceBuffer(msgpack::type::object_type, std::size_t, void*)
{
    return true;
}

} // namespace

std::size_t KXMessagePackReader::checkedSize(const char* data, std::size_t length, std::size_t offset)
{
    // A null element pointer turns the counting off, so the two zero limits are not looked at.
    return walk(data, length, offset, nullptr, 0, 0);
}

std::size_t KXMessagePackReader::walk(const char* data, std::size_t length, std::size_t offset,
                                      std::uint64_t* elements, std::uint64_t maxElements, std::size_t maxDecodedSize)
{
    // Captures the pointer parameter, not the local variable elements declared in the loop below.
    // The total lives with the caller, so it carries on from one walk to the next.
    auto count = [&](std::uint64_t more) {
        if (elements == nullptr) {
            return;
        }
        *elements += more;
        if (*elements > maxElements) {
            throw std::runtime_error("more elements than bytes");
        }
        // Dividing the bound avoids a product that could overflow. If an object took 24 bytes, a
        // bound of 240 would let 10 elements through and refuse the eleventh.
        if (*elements > maxDecodedSize / sizeof(msgpack::object)) {
            throw std::runtime_error("decoded size exceeds " + std::to_string(maxDecodedSize) + " bytes");
        }
    };
    count(1);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t pos = offset;
    // Elements still to read in each open container (a map counts keys and values).
    std::vector<std::uint64_t> open;
    // The root is treated as the single item of an imaginary outer container, so no separate case
    // is needed for it.
    std::uint64_t pending = 1;

    auto need = [&](std::size_t count) {
        // pos never passes length, so the subtraction cannot wrap, whereas pos + count could.
        if (count > length - pos) {
            throw msgpack::insufficient_bytes("insufficient bytes");
        }
    };

    while (true) {
        // Closes finished containers, several in a row if needed. For 0x92 0x90 0x01 the empty
        // inner array sets pending to 0, the pop restores 1 for the outer array, and after the
        // last byte the walk returns 3.
        while (pending == 0) {
            if (open.empty()) {
                return pos - offset;
            }
            pending = open.back();
            open.pop_back();
        }
        --pending;
        need(1);
        const unsigned char c = bytes[pos++];
        std::uint64_t payload = 0;
        std::uint64_t elements = 0;
        bool isMap = false;
        bool isContainer = false;
        if (c <= 0x7f || c >= 0xe0 || c == 0xc0 || c == 0xc2 || c == 0xc3) {
            payload = 0;
        } else if (c >= 0x80 && c <= 0x8f) {
            isContainer = isMap = true;
            elements = c & 0x0f;
        } else if (c >= 0x90 && c <= 0x9f) {
            isContainer = true;
            elements = c & 0x0f;
        } else if (c >= 0xa0 && c <= 0xbf) {
            payload = c & 0x1f;
        } else {
            switch (c) {
            case 0xc4: case 0xd9: need(1); payload = readBigEndian(bytes + pos, 1); pos += 1; break;
            case 0xc5: case 0xda: need(2); payload = readBigEndian(bytes + pos, 2); pos += 2; break;
            case 0xc6: case 0xdb: need(4); payload = readBigEndian(bytes + pos, 4); pos += 4; break;
            // The extra byte is the extension's type, which its length field leaves out. The fixed
            // sizes from 0xd4 on include it too: 0xd6 is 1 + 4 = 5.
            case 0xc7: need(1); payload = readBigEndian(bytes + pos, 1) + 1; pos += 1; break;
            case 0xc8: need(2); payload = readBigEndian(bytes + pos, 2) + 1; pos += 2; break;
            case 0xc9: need(4); payload = readBigEndian(bytes + pos, 4) + 1; pos += 4; break;
            case 0xca: payload = 4; break;
            case 0xcb: payload = 8; break;
            case 0xcc: case 0xd0: payload = 1; break;
            case 0xcd: case 0xd1: payload = 2; break;
            case 0xce: case 0xd2: payload = 4; break;
            case 0xcf: case 0xd3: payload = 8; break;
            case 0xd4: payload = 2; break;
            case 0xd5: payload = 3; break;
            case 0xd6: payload = 5; break;
            case 0xd7: payload = 9; break;
            case 0xd8: payload = 17; break;
            case 0xdc: need(2); elements = readBigEndian(bytes + pos, 2); pos += 2; isContainer = true; break;
            case 0xdd: need(4); elements = readBigEndian(bytes + pos, 4); pos += 4; isContainer = true; break;
            case 0xde: need(2); elements = readBigEndian(bytes + pos, 2); pos += 2; isContainer = isMap = true; break;
            case 0xdf: need(4); elements = readBigEndian(bytes + pos, 4); pos += 4; isContainer = isMap = true; break;
            default:
                throw msgpack::parse_error("reserved byte");
            }
        }
        if (!isContainer) {
            need(static_cast<std::size_t>(payload));
            pos += static_cast<std::size_t>(payload);
            continue;
        }
        // Doubling in 64 bits cannot overflow, as the largest header count is 4294967295.
        const std::uint64_t slots = isMap ? elements * 2 : elements;
        count(slots);
        // Every slot needs at least one byte, so an array header that declares 1000 elements with
        // 10 bytes left is refused here.
        if (slots > length - pos) {
            if (isMap) {
                throw msgpack::map_size_overflow("map size overflow");
            }
            throw msgpack::array_size_overflow("array size overflow");
        }
        if (open.size() + 1 > kMaxDepth) {
            throw msgpack::depth_size_overflow("depth size overflow");
        }
        // The parent's count is pushed even when it is 0, which keeps open.size() equal to the
        // nesting depth; the 65th nested container is refused.
        open.push_back(pending);
        pending = slots;
    }
}

msgpack::object_handle KXMessagePackReader::unpack(const char* data, std::size_t length, std::size_t& offset)
{
    // The walk subtracts positions from length unsigned, so an offset past the end has to be
    // stopped first.
    if (offset > length) {
        throw msgpack::insufficient_bytes("insufficient bytes");
    }
    const std::size_t size = checkedSize(data, length, offset);
    const std::size_t remaining = length - offset;
    // A map entry takes two bytes or more, hence half the bytes for maps. The depth is one above
    // the walk's, so the walk's check decides.
    const msgpack::unpack_limit limit(remaining, remaining / 2, remaining, remaining, remaining, kMaxDepth + 1);
    std::size_t consumed = 0;
    msgpack::object_handle handle =
        msgpack::unpack(data + offset, size, consumed, referenceBuffer, nullptr, limit);
    // Reached only on success; a throw leaves the caller's offset where it was.
    offset += consumed;
    return handle;
}

const char* KXMessagePackReader::typeName(unsigned char first)
{
    // The order of the tests matters: each later upper bound relies on the lower ranges having
    // returned already.
    if (first <= 0x7f || first >= 0xe0 || (first >= 0xcc && first <= 0xd3)) {
        return "integer";
    }
    if (first <= 0x8f || first == 0xde || first == 0xdf) {
        return "map";
    }
    if (first <= 0x9f || first == 0xdc || first == 0xdd) {
        return "array";
    }
    if (first <= 0xbf || (first >= 0xd9 && first <= 0xdb)) {
        return "string";
    }
    switch (first) {
    case 0xc0:
        return "nil";
    case 0xc2:
    case 0xc3:
        return "boolean";
    case 0xc4:
    case 0xc5:
    case 0xc6:
        return "binary";
    case 0xca:
    case 0xcb:
        return "float";
    case 0xc1:
        return "reserved byte";
    default:
        return "extension";
    }
}

std::vector<msgpack::object> KXMessagePackReader::unpackEntry(const char* data, std::size_t length,
                                                              std::size_t maxDecodedSize, msgpack::zone& zone)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    // The walk first: nothing is built unless the whole entry fits its bounds.
    std::vector<std::size_t> sizes;
    std::uint64_t elements = 0;
    std::size_t offset = 0;
    // Bytes after a nil are not looked at, and empty data yields an empty vector.
    while (offset < length && bytes[offset] != 0xc0) {
        const char* type = typeName(bytes[offset]);
        if (std::string(type) != "map") {
            throw std::runtime_error(std::string("expected a map, found ") + type);
        }
        const std::size_t size = walk(data, length, offset, &elements, length, maxDecodedSize);
        sizes.push_back(size);
        offset += size;
    }
    std::vector<msgpack::object> maps;
    maps.reserve(sizes.size());
    offset = 0;
    for (const std::size_t size : sizes) {
        const msgpack::unpack_limit limit(size, size / 2, size, size, size, kMaxDepth + 1);
        std::size_t end = offset;
        const msgpack::object object =
            msgpack::unpack(zone, data, offset + size, end, referenceBuffer, nullptr, limit);
        // Both passes must agree on where a map ends, or the next one would be read from the wrong
        // byte.
        if (end != offset + size) {
            throw msgpack::insufficient_bytes("insufficient bytes");
        }
        maps.push_back(object);
        offset = end;
    }
    return maps;
}
