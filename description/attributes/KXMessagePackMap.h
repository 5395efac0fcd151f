#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <msgpack.hpp>

#include "description/attributes/KXMessagePackConvert.h"
#include "description/attributes/KXMessagePackKeys.h"

// One msgpack map being written or read: key ids to msgpack objects.
// A write-side map allocates its objects in a zone it does not own (every nested map of one write
// shares it); a read-side map has no zone and its objects point into the unpacked buffer, which must
// outlive the map. Key names are resolved through KXMessagePackKeys.
class KXMessagePackMap {
public:
    using Entries = std::unordered_map<std::uint32_t, msgpack::object>;

    // Empty map without zone (read side).
    KXMessagePackMap();
    // Empty map writing into the zone.
    explicit KXMessagePackMap(msgpack::zone& zone);

    // The zone; throws std::logic_error "Zone not set" without one.
    msgpack::zone& zone() const;
    bool hasZone() const { return m_zone != nullptr; }
    bool empty() const { return m_entries.empty(); }
    const Entries& entries() const { return m_entries; }

    // Stores the value under the key's id unless the map already holds that id (the first put wins).
    // No zone: std::logic_error "Zone not set"; in key-collection mode only the name is recorded;
    // a name the dictionary lacks: std::runtime_error "A key is not present".
    template <class T>
    void put(const std::string& key, const T& value)
    {
        std::uint32_t id = 0;
        if (!beginPut(key, id)) {
            return;
        }
        m_entries.emplace(id, toMsgpack(value, *m_zone));
    }
    void put(const std::string& key, const char* value);
    // A nested map: written as a msgpack map whose values are copies, in the zone, of its objects.
    void put(const std::string& key, const KXMessagePackMap& value);

    // Converts the entry under the key into the destination and returns true; false when the key has
    // no id or no entry. A wrong type throws msgpack::type_error and leaves the destination unchanged.
    template <class T>
    bool get(const std::string& key, T& destination) const
    {
        const msgpack::object* object = find(key);
        if (object == nullptr) {
            return false;
        }
        T value = destination;
        fromMsgpack(*object, value);
        destination = std::move(value);
        return true;
    }
    // A nested map: replaces the destination's entries with those of the msgpack map (read side).
    bool get(const std::string& key, KXMessagePackMap& destination) const;

    // The entry under the key's id (keyIdNoThrow), or null.
    const msgpack::object* find(const std::string& key) const;

    // This map as a msgpack map object in the zone (keys are the ids as positive integers).
    msgpack::object toObject() const;
    // A zone-less map holding the entries of a msgpack map object; keys must be positive integers
    // below 2^32 (else msgpack::type_error); when a key id repeats the first entry is kept.
    static KXMessagePackMap fromObject(const msgpack::object& object);

private:
    // Runs the put checks; false when nothing is to be stored.
    bool beginPut(const std::string& key, std::uint32_t& id);

    Entries m_entries;
    msgpack::zone* m_zone = nullptr;
};

// A nested map read from a msgpack object, for fromMsgpack users such as curve lists.
void fromMsgpack(const msgpack::object& object, KXMessagePackMap& value);
