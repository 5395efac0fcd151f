/*
 * Collects values under key ids and turns them into a msgpack map object, or takes such an object
 * apart again. Writing runs through beginPut, which settles zone, collecting mode and id before a
 * value is converted; toObject then builds the finished map. Reading starts at fromObject, after
 * which get and find look up entries by name. Entries are small objects that may point into the
 * zone or the read buffer, so they do not keep that memory alive.
 */
#include "description/attributes/KXMessagePackMap.h"

KXMessagePackMap::KXMessagePackMap()
{
    m_entries.max_load_factor(1.0f);
}

KXMessagePackMap::KXMessagePackMap(msgpack::zone& zone)
    : m_zone(&zone)
{
    m_entries.max_load_factor(1.0f);
}

msgpack::zone& KXMessagePackMap::zone() const
{
    if (m_zone == nullptr) {
        throw std::logic_error("Zone not set");
    }
    return *m_zone;
}

bool KXMessagePackMap::beginPut(const std::string& key, std::uint32_t& id)
{
    // Tested before the collecting mode, so a map without a zone throws in that mode too.
    if (m_zone == nullptr) {
        throw std::logic_error("Zone not set");
    }
    // Must come before keyId, which would throw for a name not yet in the dictionary. The map
    // stays empty while collecting, and id is not set.
    if (KXMessagePackKeys::isCollecting()) {
        KXMessagePackKeys::collectKey(key);
        return false;
    }
    id = static_cast<std::uint32_t>(KXMessagePackKeys::keyId(key));
    // A repeated key is turned away here, before its value is converted, so it takes no zone
    // memory.
    return m_entries.find(id) == m_entries.end();
}

void KXMessagePackMap::put(const std::string& key, const char* value)
{
    std::uint32_t id = 0;
    if (!beginPut(key, id)) {
        return;
    }
    m_entries.emplace(id, toMsgpack(value, *m_zone));
}

void KXMessagePackMap::put(const std::string& key, const KXMessagePackMap& value)
{
    std::uint32_t id = 0;
    if (!beginPut(key, id)) {
        return;
    }
    const std::uint32_t size = msgpack::checked_get_container_size(value.m_entries.size());
    msgpack::object object;
    object.type = msgpack::type::MAP;
    object.via.map.size = size;
    object.via.map.ptr = size == 0 ? nullptr
        : static_cast<msgpack::object_kv*>(m_zone->allocate_align(
              sizeof(msgpack::object_kv) * size, MSGPACK_ZONE_ALIGNOF(msgpack::object_kv)));
    std::uint32_t i = 0;
    for (const auto& entry : value.m_entries) {
        object.via.map.ptr[i].key = msgpack::object(entry.first);
        // A deep copy into this map's zone: the nested map may have been read from a buffer or use
        // another zone, and need not outlive this one.
        object.via.map.ptr[i].val = msgpack::object(entry.second, *m_zone);
        ++i;
    }
    m_entries.emplace(id, object);
}

bool KXMessagePackMap::get(const std::string& key, KXMessagePackMap& destination) const
{
    const msgpack::object* object = find(key);
    if (object == nullptr) {
        return false;
    }
    // fromObject throws before the assignment, so a wrong type leaves the destination as it was.
    // On success the zone pointer is replaced too: the destination has no zone afterwards, and a
    // put into it throws.
    destination = fromObject(*object);
    return true;
}

const msgpack::object* KXMessagePackMap::find(const std::string& key) const
{
    const int id = KXMessagePackKeys::keyIdNoThrow(key);
    if (id < 0) {
        return nullptr;
    }
    auto it = m_entries.find(static_cast<std::uint32_t>(id));
    // The pointer refers to the map's own entry and is valid only while that entry exists.
    return it == m_entries.end() ? nullptr : &it->second;
}

msgpack::object KXMessagePackMap::toObject() const
{
    // Throws for a map made by fromObject, so only write-side maps get past this line.
    msgpack::zone& z = zone();
    const std::uint32_t size = msgpack::checked_get_container_size(m_entries.size());
    msgpack::object object;
    object.type = msgpack::type::MAP;
    object.via.map.size = size;
    object.via.map.ptr = size == 0 ? nullptr
        : static_cast<msgpack::object_kv*>(
              z.allocate_align(sizeof(msgpack::object_kv) * size, MSGPACK_ZONE_ALIGNOF(msgpack::object_kv)));
    std::uint32_t i = 0;
    for (const auto& entry : m_entries) {
        object.via.map.ptr[i].key = msgpack::object(entry.first);
        // A shallow copy is enough here, as put has already converted the entries using this same
        // zone.
        object.via.map.ptr[i].val = entry.second;
        ++i;
    }
    return object;
}

KXMessagePackMap KXMessagePackMap::fromObject(const msgpack::object& object)
{
    if (object.type != msgpack::type::MAP) {
        throw msgpack::type_error();
    }
    KXMessagePackMap map;
    map.m_entries.reserve(object.via.map.size);
    for (std::uint32_t i = 0; i < object.via.map.size; ++i) {
        const msgpack::object_kv& kv = object.via.map.ptr[i];
        std::uint32_t id = 0;
        // Throws for a key that is not an unsigned 32-bit integer, such as a string; the
        // half-filled local map is then discarded.
        fromMsgpack(kv.key, id);
        // The value is copied shallowly, so its strings and arrays still lie in the source's
        // memory.
        map.m_entries.emplace(id, kv.val);
    }
    return map;
}

void fromMsgpack(const msgpack::object& object, KXMessagePackMap& value)
{
    // Lets readers of msgpack values treat a nested map like any other kind; the value loses its
    // zone, as with get.
    value = KXMessagePackMap::fromObject(object);
}
