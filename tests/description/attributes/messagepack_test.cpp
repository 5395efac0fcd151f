/*
 * Checks the message pack layer from key names down to raw bytes. KXMessagePackKeys translates
 * names to numeric ids, KXMessagePackMap stores values under those ids, and KXMessagePackReader
 * turns bytes into objects while checking sizes and depth. Writing needs a zone for the objects
 * and an installed key table, whereas reading an unknown name just reports that nothing was found.
 * The key table and the collecting switch are static, so a test's setup stays in force for later
 * tests in the same process.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <msgpack.hpp>

#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/attributes/KXMessagePackReader.h"
#include "description/attributes/KXNumericCast.h"
#include "tests/description/attributes/TestOwner.h"

namespace {

// Packs one object and reads it back through the bounded reader.
msgpack::object_handle roundTrip(const msgpack::object& object, std::string& buffer)
{
    msgpack::sbuffer out;
    msgpack::pack(out, object);
    // The bytes are kept in the caller's string, so they outlive this function in case the
    // returned objects refer to them.
    buffer.assign(out.data(), out.size());
    std::size_t offset = 0;
    return KXMessagePackReader::unpack(buffer.data(), buffer.size(), offset);
}

// Converts through the zone, which holds the storage that strings and arrays need. The object
// stays valid as long as the zone, even after the source value is gone.
template <class T>
msgpack::object objectOf(const T& value, msgpack::zone& zone)
{
    return msgpack::object(value, zone);
}

} // namespace

TEST(MessagePackKeys, FallbackIdsBeforeInstall)
{
    // These ids exist without a dictionary. The test needs a process in which no key table has
    // been installed yet.
    EXPECT_EQ(KXMessagePackKeys::keyIdNoThrow("id"), 42);
    EXPECT_EQ(KXMessagePackKeys::keyIdNoThrow("Class Name"), 33);
    EXPECT_EQ(KXMessagePackKeys::keyIdNoThrow("value"), 10);
    EXPECT_EQ(KXMessagePackKeys::keyIdNoThrow("User ID"), 50);
    // Names are case sensitive: "id" has a fallback and "Id" has none.
    EXPECT_EQ(KXMessagePackKeys::keyIdNoThrow("Id"), -1);
    EXPECT_EQ(KXMessagePackKeys::keyIdNoThrow("points"), -1);
    try {
        // The throwing lookup ignores the fallbacks, so "id" fails here although the other lookup
        // returns 42. The reverse lookup of 42 does not know them either.
        KXMessagePackKeys::keyId("id");
        FAIL() << "keyId without dictionary must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "A key is not present");
    }
    EXPECT_THROW(KXMessagePackKeys::keyName(42), std::out_of_range);
}

TEST(MessagePackKeys, FallbackOnlyWhileItsIdIsFree)
{
    KXMessagePackKeys::setKeys({{"other", 10}, {"id", 0}});
    // The fallback id of "value" is 10, which now belongs to "other". Returning it would read the
    // wrong field, so the name counts as unknown.
    EXPECT_EQ(KXMessagePackKeys::keyIdNoThrow("value"), -1);
    // An installed id takes precedence over the fallback 42, and 0 is a valid id.
    EXPECT_EQ(KXMessagePackKeys::keyIdNoThrow("id"), 0);
    EXPECT_EQ(KXMessagePackKeys::keyName(10), "other");
    // Replaces the table instead of merging: id 10 is free again, so the fallback for "value"
    // returns, and id 0 no longer has a name.
    KXMessagePackKeys::setKeys({{"other", 11}});
    EXPECT_EQ(KXMessagePackKeys::keyIdNoThrow("value"), 10);
    EXPECT_EQ(KXMessagePackKeys::keyIdNoThrow("id"), 42);
    EXPECT_THROW(KXMessagePackKeys::keyName(0), std::out_of_range);
    // Installing the dictionary's own table keeps it and rebuilds the reverse table.
    KXMessagePackKeys::setKeys(KXMessagePackKeys::keys());
    EXPECT_EQ(KXMessagePackKeys::keyName(11), "other");
}

TEST(MessagePackMap, PutErrors)
{
    KXMessagePackMap readSide;
    try {
        // The missing zone is reported before the name is looked up: "value" is not installed
        // either, as the second half shows, but the error here is about the zone.
        readSide.put("value", 1u);
        FAIL() << "put without zone must throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Zone not set");
    }
    EXPECT_THROW(readSide.zone(), std::logic_error);

    msgpack::zone zone;
    KXMessagePackMap map(zone);
    try {
        // put uses the strict lookup, so the fallback id of "value" does not help. The failed call
        // leaves no partial entry behind.
        map.put("value", 1u);
        FAIL() << "put under an unknown key must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "A key is not present");
    }
    EXPECT_TRUE(map.empty());
}

TEST(MessagePackMap, FirstPutWinsAndGetLeavesMissingFieldsAlone)
{
    installTestKeys();
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    map.put("value", std::int32_t(-5));
    // A second put under the same name is ignored without an error, so the first value stays.
    map.put("value", std::int32_t(7));
    map.put("state", "text");
    std::int32_t v = 0;
    EXPECT_TRUE(map.get("value", v));
    EXPECT_EQ(v, -5);
    std::string s;
    EXPECT_TRUE(map.get("state", s));
    EXPECT_EQ(s, "text");
    float untouched = 3.5f;
    // A known name without an entry and a wholly unknown name both return false and leave the
    // variable alone, so callers can preset their defaults.
    EXPECT_FALSE(map.get("points", untouched));
    EXPECT_FALSE(map.get("no such key", untouched));
    EXPECT_EQ(untouched, 3.5f);
    EXPECT_FALSE(map.empty());
}

TEST(MessagePackMap, CollectionModeRecordsNamesOnly)
{
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    KXMessagePackKeys::setCollecting(true);
    // While collecting, put just notes the name. That is why a name without an id does not throw
    // here and the map stays empty.
    map.put("not installed", 1u);
    // The switch is global; left on, it would make later puts store nothing.
    KXMessagePackKeys::setCollecting(false);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(KXMessagePackKeys::collectedKeys().count("not installed"), 1u);
}

// Every accepted and rejected msgpack type per value kind.
TEST(MessagePackMap, ReadingChecksTypes)
{
    installTestKeys();
    msgpack::zone zone;
    struct Case {
        const char* what;
        msgpack::object object;
        bool uintOk, intOk, floatOk, boolOk, stringOk, pointOk;
    };
    const std::vector<msgpack::object> three{msgpack::object(1), msgpack::object(2), msgpack::object(3)};
    const std::vector<msgpack::object> two{msgpack::object(1), msgpack::object(2.5)};
    const std::vector<msgpack::object> twoText{msgpack::object(1), objectOf(std::string("x"), zone)};
    // The integer rows sit at the edges of the ranges: 2^31 fits unsigned but not signed, 2^32
    // fits neither, and -2^31 - 1 is just below the signed minimum. Floats take any of these
    // numbers, while integers refuse floating point even if it would fit.
    const std::vector<Case> cases = {
        {"positive small", msgpack::object(5u), true, true, true, false, false, false},
        {"2^31", msgpack::object(2147483648ull), true, false, true, false, false, false},
        {"2^32", msgpack::object(4294967296ull), false, false, true, false, false, false},
        {"-1", msgpack::object(-1), false, true, true, false, false, false},
        {"-2^31 - 1", msgpack::object(-2147483649LL), false, false, true, false, false, false},
        {"float32", msgpack::object(1.5f), false, false, true, false, false, false},
        {"float64", msgpack::object(1.5), false, false, true, false, false, false},
        {"bool", msgpack::object(true), false, false, false, true, false, false},
        {"str", objectOf(std::string("ab"), zone), false, false, false, false, true, false},
        {"two numbers", objectOf(two, zone), false, false, false, false, false, true},
        {"three numbers", objectOf(three, zone), false, false, false, false, false, false},
        {"number and text", objectOf(twoText, zone), false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The starting values differ from the table's inputs, so a target that was written to
        // despite an exception can be noticed.
        std::uint32_t u = 77;
        std::int32_t i = 77;
        float f = 77.0f;
        bool b = false;
        std::string s = "keep";
        sg::SGPoint p(7.0f, 7.0f);
        if (c.uintOk) fromMsgpack(c.object, u); else EXPECT_THROW(fromMsgpack(c.object, u), msgpack::type_error);
        if (c.intOk) fromMsgpack(c.object, i); else EXPECT_THROW(fromMsgpack(c.object, i), msgpack::type_error);
        if (c.floatOk) fromMsgpack(c.object, f); else EXPECT_THROW(fromMsgpack(c.object, f), msgpack::type_error);
        if (c.boolOk) fromMsgpack(c.object, b); else EXPECT_THROW(fromMsgpack(c.object, b), msgpack::type_error);
        if (c.stringOk) fromMsgpack(c.object, s); else EXPECT_THROW(fromMsgpack(c.object, s), msgpack::type_error);
        if (c.pointOk) fromMsgpack(c.object, p); else EXPECT_THROW(fromMsgpack(c.object, p), msgpack::type_error);
        // In the row with a number and a text the first coordinate is readable. That x is still 7
        // shows both are checked before either is stored.
        if (!c.pointOk) {
            EXPECT_EQ(p.x, 7.0f);
        }
        if (!c.stringOk) {
            EXPECT_EQ(s, "keep");
        }
    }
    // Built by hand to obtain the binary type, which strings accept as well as text. The pointer
    // refers to a literal, so it stays valid without a zone.
    msgpack::object bin;
    bin.type = msgpack::type::BIN;
    bin.via.bin.ptr = "xy";
    bin.via.bin.size = 2;
    std::string fromBin;
    fromMsgpack(bin, fromBin);
    EXPECT_EQ(fromBin, "xy");
    // A point read from a map is a type error too.
    KXMessagePackMap inner(zone);
    inner.put("state", 1u);
    sg::SGPoint p;
    EXPECT_THROW(fromMsgpack(inner.toObject(), p), msgpack::type_error);
}

TEST(MessagePackMap, NestedMapsKeepTheFirstOfRepeatedIds)
{
    installTestKeys();
    msgpack::zone zone;
    msgpack::object object;
    object.type = msgpack::type::MAP;
    object.via.map.size = 2;
    // The entries are laid out by hand because put would drop the repeated id. The zone owns the
    // array, so it lives as long as the objects that use it.
    object.via.map.ptr = static_cast<msgpack::object_kv*>(zone.allocate_align(sizeof(msgpack::object_kv) * 2));
    object.via.map.ptr[0] = msgpack::object_kv{msgpack::object(2u), msgpack::object(1u)};
    object.via.map.ptr[1] = msgpack::object_kv{msgpack::object(2u), msgpack::object(9u)};
    const KXMessagePackMap map = KXMessagePackMap::fromObject(object);
    std::uint32_t v = 0;
    // The test table gives "value" the id 2, the key of both entries. The first one wins, just as
    // with repeated puts.
    EXPECT_TRUE(map.get("value", v));
    EXPECT_EQ(v, 1u);

    // Keys inside a map must be numeric ids; the name itself as text is refused.
    object.via.map.ptr[1].key = objectOf(std::string("value"), zone);
    EXPECT_THROW(KXMessagePackMap::fromObject(object), msgpack::type_error);
    EXPECT_THROW(KXMessagePackMap::fromObject(msgpack::object(1u)), msgpack::type_error);
}

TEST(MessagePackMap, WrittenMapsSurviveBytes)
{
    installTestKeys();
    msgpack::zone zone;
    KXMessagePackMap inner(zone);
    inner.put("value", sg::SGPoint(1.0f, -2.0f));
    KXMessagePackMap outer(zone);
    outer.put("id", 17u);
    outer.put("Speed", inner);
    outer.put("children", std::vector<std::uint32_t>{3, 4});
    std::string buffer;
    // The handle owns the storage of the objects that were read, so it has to stay alive while the
    // maps below are used.
    msgpack::object_handle handle = roundTrip(outer.toObject(), buffer);
    const KXMessagePackMap read = KXMessagePackMap::fromObject(handle.get());
    std::uint32_t id = 0;
    KXMessagePackMap speed;
    std::vector<std::uint32_t> children;
    ASSERT_TRUE(read.get("id", id));
    ASSERT_TRUE(read.get("Speed", speed));
    ASSERT_TRUE(read.get("children", children));
    sg::SGPoint p;
    ASSERT_TRUE(speed.get("value", p));
    EXPECT_EQ(id, 17u);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, -2.0f);
    EXPECT_EQ(children, (std::vector<std::uint32_t>{3, 4}));
}

TEST(MessagePackReader, RejectsCountsBeyondTheBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The lengths are given explicitly because several inputs contain zero bytes, at which a plain
    // C string would end. An element needs at least one byte and a map entry two, so a count
    // larger than the remaining bytes can be refused without reserving memory for it.
    const std::vector<Case> cases = {
        {"array32 of 2^32-1", std::string("\xdd\xff\xff\xff\xff", 5)},
        {"map32 of 2^32-1", std::string("\xdf\xff\xff\xff\xff", 5)},
        {"array16 of 3 with 2 bytes", std::string("\xdc\x00\x03\x01\x02", 5)},
        {"map with one key only", std::string("\x81\x01", 2)},
        {"str32 of 2^32-1", std::string("\xdb\xff\xff\xff\xff", 5)},
        {"bin8 of 4 with 1 byte", std::string("\xc4\x04\x00", 3)},
        {"truncated float64", std::string("\xcb\x00\x00", 3)},
        {"reserved byte", std::string("\xc1", 1)},
        {"empty", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t offset = 0;
        EXPECT_THROW(KXMessagePackReader::unpack(c.bytes.data(), c.bytes.size(), offset), msgpack::unpack_error);
        // A failed read does not move the offset, so the caller still knows where the bad object
        // begins.
        EXPECT_EQ(offset, 0u);
    }
}

TEST(MessagePackReader, LimitsNestingDepth)
{
    // The byte 0x91 opens an array with one element, so every repetition adds a level. The input
    // also ends too early, but the depth error comes first, which shows that reading stops at the
    // limit.
    const std::string deep(100000, '\x91');
    std::size_t offset = 0;
    EXPECT_THROW(KXMessagePackReader::unpack(deep.data(), deep.size(), offset), msgpack::depth_size_overflow);

    std::string allowed(KXMessagePackReader::kMaxDepth, '\x91');
    // The innermost number completes the arrays and does not count as a level: kMaxDepth arrays
    // around it pass, and one more fails.
    allowed += '\x01';
    offset = 0;
    EXPECT_NO_THROW(KXMessagePackReader::unpack(allowed.data(), allowed.size(), offset));
    EXPECT_EQ(offset, allowed.size());
    std::string tooDeep(KXMessagePackReader::kMaxDepth + 1, '\x91');
    tooDeep += '\x01';
    offset = 0;
    EXPECT_THROW(KXMessagePackReader::unpack(tooDeep.data(), tooDeep.size(), offset), msgpack::depth_size_overflow);
}

TEST(MessagePackReader, ReadsConsecutiveObjects)
{
    // Three objects in a row: a map from 42 to 5 in three bytes, an empty map in one and the text
    // "hi" in three. The offset moves from 0 to 3, 4 and 7.
    const std::string bytes("\x81\x2a\x05\x80\xa2hi", 7);
    std::size_t offset = 0;
    std::vector<msgpack::type::object_type> types;
    while (offset < bytes.size()) {
        // Only the type is kept, because the temporary handle and its objects are gone at the end
        // of this statement.
        types.push_back(KXMessagePackReader::unpack(bytes.data(), bytes.size(), offset).get().type);
    }
    EXPECT_EQ(types, (std::vector<msgpack::type::object_type>{msgpack::type::MAP, msgpack::type::MAP,
                                                               msgpack::type::STR}));
    EXPECT_EQ(offset, bytes.size());
}

TEST(NumericCast, SaturatesInsteadOfOverflowing)
{
    EXPECT_EQ(kxSaturatingCast<std::int32_t>(1e20), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // spelled as one negated literal.
    EXPECT_EQ(kxSaturatingCast<std::int32_t>(-1e20), -2147483647 - 1);
    // Not a number has no nearest limit, so it becomes 0.
    EXPECT_EQ(kxSaturatingCast<std::int32_t>(std::nan("")), 0);
    // Fractions are cut towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(kxSaturatingCast<std::int32_t>(-2.9), -2);
    EXPECT_EQ(kxSaturatingCast<std::uint32_t>(-5.0f), 0u);
    // 2^32 is the first value past the unsigned maximum and is pulled back by one.
    EXPECT_EQ(kxSaturatingCast<std::uint32_t>(4294967296.0), 4294967295u);
    EXPECT_EQ(kxSaturatingCast<std::int64_t>(1e300), INT64_MAX);
    // The integer version also crosses signedness: a negative source gives 0 for an unsigned
    // target, and 2^40 stops at the signed maximum.
    EXPECT_EQ(kxSaturatingNarrow<std::int32_t>(std::int64_t(-5000000000)), -2147483647 - 1);
    EXPECT_EQ(kxSaturatingNarrow<std::uint32_t>(std::int64_t(-1)), 0u);
    EXPECT_EQ(kxSaturatingNarrow<std::int32_t>(std::uint64_t(1) << 40), 2147483647);
    // Narrowing to float is the exception here: a value that is too large becomes infinity instead
    // of stopping at the largest finite float.
    EXPECT_TRUE(std::isinf(kxNarrowToFloat(1e300)));
    EXPECT_EQ(kxNarrowToFloat(2.5), 2.5f);
}
