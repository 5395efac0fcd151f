#pragma once

#include "engine/base/SGObject.h"

namespace sg {

// Boxed bool value.
class SGBool : public SGObject {
public:
    explicit SGBool(bool v) : value(v) {}

    // New box, autoreleased.
    static SGBool* create(bool v);

    bool getValue() const { return value; }

    // New box (not autoreleased) with the same value.
    SGObject* copyWithZone(SGZone* zone) override;
    void acceptVisitor(SGDataVisitor& visitor) override;

private:
    bool value;
};

} // namespace sg
