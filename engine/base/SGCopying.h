#pragma once

namespace sg {

class SGObject;
class SGZone;

// Interface of objects that can produce a copy of themselves.
class SGCopying {
public:
    // Returns a new copy owned by the caller (reference count 1, not autoreleased), or null.
    virtual SGObject* copyWithZone(SGZone* zone);
    virtual ~SGCopying() = default;
};

} // namespace sg
