/*
 * Converts values to msgpack objects and back through two overload sets, toMsgpack and
 * fromMsgpack, which the put and get templates of KXMessagePackMap pick from by the value's type.
 * Arrays are built in memory taken from the caller's zone, so results that use it are valid only
 * as long as that zone. Reading checks the type first and assigns last, which is what keeps a
 * destination intact when type_error is thrown. Geometry and colours share one pair of float array
 * helpers, and lists share readArray.
 */
#include "description/attributes/KXMessagePackConvert.h"

#include "description/attributes/KXNumericCast.h"

namespace {

// An array object of size elements, allocated in the zone (none when size is 0), for the caller to fill.
msgpack::object arrayOfSize(std::uint32_t size, msgpack::zone& zone)
{
    msgpack::object result;
    result.type = msgpack::type::ARRAY;
    result.via.array.size = size;
    // The zone owns this memory and hands it out without initialising it, so the caller must fill
    // every slot before the object is read or copied.
    result.via.array.ptr = size == 0 ? nullptr
        : static_cast<msgpack::object*>(zone.allocate_align(sizeof(msgpack::object) * size,
                                                            MSGPACK_ZONE_ALIGNOF(msgpack::object)));
    return result;
}

// Reads an array whose elements each go through fromMsgpack; value is left as it was on a throw.
template <typename T>
void readArray(const msgpack::object& object, std::vector<T>& value)
{
    if (object.type != msgpack::type::ARRAY) {
        throw msgpack::type_error();
    }
    std::vector<T> result;
    result.reserve(object.via.array.size);
    for (std::uint32_t i = 0; i < object.via.array.size; ++i) {
        T element{};
        // The overload for T does the element's own check; one bad element throws out of the loop
        // while the result is still local.
        fromMsgpack(object.via.array.ptr[i], element);
        result.push_back(element);
    }
    value.swap(result);
}

} // namespace

msgpack::object toMsgpack(std::uint32_t value, msgpack::zone&)
{
    // The number sits inside the object itself, so the zone is not needed; the parameter is there
    // so that put can call every overload the same way.
    return msgpack::object(value);
}

msgpack::object toMsgpack(std::int32_t value, msgpack::zone&)
{
    return msgpack::object(value);
}

msgpack::object toMsgpack(bool value, msgpack::zone&)
{
    return msgpack::object(value);
}

msgpack::object toMsgpack(float value, msgpack::zone&)
{
    return msgpack::object(value);
}

msgpack::object toMsgpack(const std::string& value, msgpack::zone& zone)
{
    // Passing the zone makes msgpack copy the characters into it, so the object does not depend on
    // the string's lifetime.
    return msgpack::object(value, zone);
}

msgpack::object toMsgpack(const std::vector<msgpack::object>& value, msgpack::zone& zone)
{
    // Throws when the count does not fit the 32-bit size field of a msgpack array, instead of
    // cutting it short.
    const std::uint32_t size = msgpack::checked_get_container_size(value.size());
    msgpack::object result = arrayOfSize(size, zone);
    for (std::uint32_t i = 0; i < size; ++i) {
        result.via.array.ptr[i] = msgpack::object(value[i], zone);
    }
    return result;
}

msgpack::object toMsgpack(const std::vector<std::uint32_t>& value, msgpack::zone& zone)
{
    return msgpack::object(value, zone);
}

void fromMsgpack(const msgpack::object& object, std::uint32_t& value)
{
    // The range is tested before the cast: 4294967296 is refused rather than wrapped to 0.
    if (object.type != msgpack::type::POSITIVE_INTEGER || object.via.u64 > 0xffffffffull) {
        throw msgpack::type_error();
    }
    value = static_cast<std::uint32_t>(object.via.u64);
}

void fromMsgpack(const msgpack::object& object, std::int32_t& value)
{
    // msgpack keeps non-negative integers in u64 and negative ones in i64, so each half of the
    // range needs its own test. 2147483647 passes here, 2147483648 fails both tests and throws.
    if (object.type == msgpack::type::POSITIVE_INTEGER && object.via.u64 <= 0x7fffffffull) {
        value = static_cast<std::int32_t>(object.via.u64);
        return;
    }
    if (object.type == msgpack::type::NEGATIVE_INTEGER && object.via.i64 >= -2147483648LL) {
        value = static_cast<std::int32_t>(object.via.i64);
        return;
    }
    throw msgpack::type_error();
}

void fromMsgpack(const msgpack::object& object, bool& value)
{
    // Numbers are not taken as truth values: an integer 1 throws.
    if (object.type != msgpack::type::BOOLEAN) {
        throw msgpack::type_error();
    }
    value = object.via.boolean;
}

bool kxIsMsgpackNumber(const msgpack::object& object)
{
    // Keep these cases in step with kxMsgpackNumberToFloat, which throws type_error for the types
    // that give false here.
    switch (object.type) {
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER:
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        return true;
    default:
        return false;
    }
}

float kxMsgpackNumberToFloat(const msgpack::object& object)
{
    switch (object.type) {
    case msgpack::type::POSITIVE_INTEGER:
        // Large integers are rounded to what a float can hold: 16777217 becomes 16777216.
        return static_cast<float>(object.via.u64);
    case msgpack::type::NEGATIVE_INTEGER:
        return static_cast<float>(object.via.i64);
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        // msgpack keeps the value of both float types in the f64 member, so one branch serves
        // both.
        return kxNarrowToFloat(object.via.f64);
    default:
        throw msgpack::type_error();
    }
}

void fromMsgpack(const msgpack::object& object, float& value)
{
    value = kxMsgpackNumberToFloat(object);
}

void fromMsgpack(const msgpack::object& object, std::string& value)
{
    if (object.type == msgpack::type::STR) {
        // The stored length is used rather than a terminator, as msgpack strings have none; zero
        // bytes inside the text are kept.
        value.assign(object.via.str.ptr, object.via.str.size);
        return;
    }
    if (object.type == msgpack::type::BIN) {
        value.assign(object.via.bin.ptr, object.via.bin.size);
        return;
    }
    throw msgpack::type_error();
}

void fromMsgpack(const msgpack::object& object, std::vector<msgpack::object>& value)
{
    if (object.type != msgpack::type::ARRAY) {
        throw msgpack::type_error();
    }
    value.assign(object.via.array.ptr, object.via.array.ptr + object.via.array.size);
}

void fromMsgpack(const msgpack::object& object, std::vector<std::uint32_t>& value)
{
    // Elements go through the std::uint32_t overload, so a single negative or too large number
    // rejects the whole list.
    readArray(object, value);
}

msgpack::object toMsgpack(const char* value, msgpack::zone& zone)
{
    // The explicit std::string selects the string overload; passing the pointer on would call this
    // function again without end. A null pointer is written as an empty string.
    return toMsgpack(std::string(value != nullptr ? value : ""), zone);
}

namespace {

// count is 2 or 4.
msgpack::object floatArray(const float* values, std::uint32_t count, msgpack::zone& zone)
{
    msgpack::object result = arrayOfSize(count, zone);
    for (std::uint32_t i = 0; i < count; ++i) {
        result.via.array.ptr[i] = msgpack::object(values[i]);
    }
    return result;
}

// Reads an array of exactly count numbers into out; nothing is written unless all are numbers.
void readFloatArray(const msgpack::object& object, float* out, std::uint32_t count)
{
    // The count must match exactly: a colour given as three numbers is refused, not filled up with
    // a default alpha.
    if (object.type != msgpack::type::ARRAY || object.via.array.size != count) {
        throw msgpack::type_error();
    }
    // Four slots cover the largest count the callers pass; a longer kind of value would need a
    // larger buffer.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (std::uint32_t i = 0; i < count; ++i) {
        values[i] = kxMsgpackNumberToFloat(object.via.array.ptr[i]);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = values[i];
    }
}

} // namespace

msgpack::object toMsgpack(const sg::SGPoint& value, msgpack::zone& zone)
{
    const float values[2] = {value.x, value.y};
    return floatArray(values, 2, zone);
}

msgpack::object toMsgpack(const sg::SGSize& value, msgpack::zone& zone)
{
    const float values[2] = {value.width, value.height};
    return floatArray(values, 2, zone);
}

msgpack::object toMsgpack(const sg::SGRect& value, msgpack::zone& zone)
{
    // The rectangle is flattened: origin (1, 2) with size 30 by 40 becomes [1, 2, 30, 40]. The
    // order must match the reader below.
    const float values[4] = {value.origin.x, value.origin.y, value.size.width, value.size.height};
    return floatArray(values, 4, zone);
}

msgpack::object toMsgpack(const sg::sgColor4F& value, msgpack::zone& zone)
{
    const float values[4] = {value.r, value.g, value.b, value.a};
    return floatArray(values, 4, zone);
}

msgpack::object toMsgpack(const std::vector<sg::SGPoint>& value, msgpack::zone& zone)
{
    const std::uint32_t size = msgpack::checked_get_container_size(value.size());
    msgpack::object result = arrayOfSize(size, zone);
    for (std::uint32_t i = 0; i < size; ++i) {
        // Points stay nested: (1, 2) and (3, 4) become [[1, 2], [3, 4]], not four numbers in a
        // row.
        result.via.array.ptr[i] = toMsgpack(value[i], zone);
    }
    return result;
}

void fromMsgpack(const msgpack::object& object, sg::SGPoint& value)
{
    float v[2];
    // Either fills both floats or throws, so the uninitialised array is not read.
    readFloatArray(object, v, 2);
    value = sg::SGPoint(v[0], v[1]);
}

void fromMsgpack(const msgpack::object& object, sg::SGSize& value)
{
    float v[2];
    readFloatArray(object, v, 2);
    value = sg::SGSize(v[0], v[1]);
}

void fromMsgpack(const msgpack::object& object, sg::SGRect& value)
{
    float v[4];
    readFloatArray(object, v, 4);
    value = sg::SGRect(v[0], v[1], v[2], v[3]);
}

void fromMsgpack(const msgpack::object& object, sg::sgColor4F& value)
{
    float v[4];
    readFloatArray(object, v, 4);
    value = sg::sgColor4F{v[0], v[1], v[2], v[3]};
}

void fromMsgpack(const msgpack::object& object, std::vector<sg::SGPoint>& value)
{
    // Each element must itself be an array of two numbers; otherwise the whole list is refused and
    // the old points stay.
    readArray(object, value);
}
