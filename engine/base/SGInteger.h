#pragma once

#include "engine/base/SGObject.h"

namespace sg {

// Boxed signed 32-bit integer value.
class SGInteger : public SGObject {
public:
    explicit SGInteger(int v) : value(v) {}

    // New box, autoreleased.
    static SGInteger* create(int v);

    int getValue() const { return value; }

    // New box (not autoreleased) with the same value.
    SGObject* copyWithZone(SGZone* zone) override;
    void acceptVisitor(SGDataVisitor& visitor) override;

private:
    int value;
};

} // namespace sg
