#pragma once

#include <cstdint>
#include <string>

#include <msgpack.hpp>

#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"

// Installs a dictionary with every key name the store tests write, numbered in this order.
inline void installStoreTestKeys()
{
    static const char* const names[] = {
        "id", "Class Name", "value", "User ID", "variableValue", "isEmpty", "animations", "children",
        "connectedModelId", "attributeName", "Name", "Speed", "Title", "Out", "In", "Target",
    };
    KXKeyTable table;
    std::int32_t id = 0;
    for (const char* name : names) {
        table[name] = id++;
    }
    KXMessagePackKeys::setKeys(table);
}

// A packed map read back as the loader reads it; the handle keeps the objects alive.
struct ReadBackMap {
    msgpack::object_handle handle;
    KXMessagePackMap map;
};

inline ReadBackMap readBack(const KXMessagePackMap& written)
{
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, written.toObject());
    ReadBackMap result;
    result.handle = msgpack::unpack(buffer.data(), buffer.size());
    result.map = KXMessagePackMap::fromObject(result.handle.get());
    return result;
}
