#pragma once

namespace sg {

// Type-information interface: a number identifying an object's class.
class TypeInfo {
public:
    virtual ~TypeInfo() = default;

    // A hash of the class's run-time type name; the same for every object of the class.
    virtual unsigned int getClassTypeInfo() = 0;
};

} // namespace sg
