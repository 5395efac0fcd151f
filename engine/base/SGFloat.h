#pragma once

#include "engine/base/SGObject.h"

namespace sg {

// Boxed 32-bit float value.
class SGFloat : public SGObject {
public:
    explicit SGFloat(float v) : value(v) {}

    // New box, autoreleased.
    static SGFloat* create(float v);

    float getValue() const { return value; }

    // New box (not autoreleased) with the same value.
    SGObject* copyWithZone(SGZone* zone) override;
    void acceptVisitor(SGDataVisitor& visitor) override;

private:
    float value;
};

} // namespace sg
