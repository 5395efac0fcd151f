#pragma once

#include "engine/base/SGObject.h"

namespace sg {

// Boxed 64-bit float value.
class SGDouble : public SGObject {
public:
    explicit SGDouble(double v) : value(v) {}

    // New box, autoreleased.
    static SGDouble* create(double v);

    double getValue() const { return value; }

    // New box (not autoreleased) with the same value.
    SGObject* copyWithZone(SGZone* zone) override;
    void acceptVisitor(SGDataVisitor& visitor) override;

private:
    double value;
};

} // namespace sg
