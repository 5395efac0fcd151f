#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <msgpack.hpp>

#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/math/SGSize.h"
#include "engine/base/SGTypes.h"

// Conversions between the value kinds of a KXMessagePackMap and msgpack objects.
// toMsgpack allocates in the given zone; fromMsgpack checks the object's type and throws
// msgpack::type_error for any other type, leaving the destination untouched.

msgpack::object toMsgpack(std::uint32_t value, msgpack::zone& zone);
msgpack::object toMsgpack(std::int32_t value, msgpack::zone& zone);
msgpack::object toMsgpack(bool value, msgpack::zone& zone);
msgpack::object toMsgpack(float value, msgpack::zone& zone);
msgpack::object toMsgpack(const std::string& value, msgpack::zone& zone);
// Each element is deep-copied into the zone.
msgpack::object toMsgpack(const std::vector<msgpack::object>& value, msgpack::zone& zone);
msgpack::object toMsgpack(const std::vector<std::uint32_t>& value, msgpack::zone& zone);

// A positive integer below 2^32.
void fromMsgpack(const msgpack::object& object, std::uint32_t& value);
// A positive integer below 2^31 or a negative integer not below -2^31.
void fromMsgpack(const msgpack::object& object, std::int32_t& value);
void fromMsgpack(const msgpack::object& object, bool& value);
// A positive or negative integer, float32 or float64.
void fromMsgpack(const msgpack::object& object, float& value);
// A str or a bin.
void fromMsgpack(const msgpack::object& object, std::string& value);
// An array; the elements are copied shallowly (they still point into the read buffer).
void fromMsgpack(const msgpack::object& object, std::vector<msgpack::object>& value);
// An array of positive integers below 2^32.
void fromMsgpack(const msgpack::object& object, std::vector<std::uint32_t>& value);

// Geometry and colours: arrays of float32 (point x, y; size width, height; rectangle x, y, width,
// height; colour r, g, b, a). Read from arrays of exactly that many numbers (integers or floats).
msgpack::object toMsgpack(const sg::SGPoint& value, msgpack::zone& zone);
msgpack::object toMsgpack(const sg::SGSize& value, msgpack::zone& zone);
msgpack::object toMsgpack(const sg::SGRect& value, msgpack::zone& zone);
msgpack::object toMsgpack(const sg::sgColor4F& value, msgpack::zone& zone);
msgpack::object toMsgpack(const std::vector<sg::SGPoint>& value, msgpack::zone& zone);
void fromMsgpack(const msgpack::object& object, sg::SGPoint& value);
void fromMsgpack(const msgpack::object& object, sg::SGSize& value);
void fromMsgpack(const msgpack::object& object, sg::SGRect& value);
void fromMsgpack(const msgpack::object& object, sg::sgColor4F& value);
// An array whose elements are points.
void fromMsgpack(const msgpack::object& object, std::vector<sg::SGPoint>& value);

// The number checks shared by the float and the geometry conversions.
bool kxIsMsgpackNumber(const msgpack::object& object);
float kxMsgpackNumberToFloat(const msgpack::object& object);

// A C string is written as a str (never as a boolean).
msgpack::object toMsgpack(const char* value, msgpack::zone& zone);
