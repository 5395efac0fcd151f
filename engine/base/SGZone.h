#pragma once

namespace sg {

class SGObject;

// Copy context handed to SGCopying::copyWithZone; holds the object being copied into (may be null).
class SGZone {
public:
    explicit SGZone(SGObject* object = nullptr) : copyObject(object) {}

    // Not owned.
    SGObject* copyObject;
};

} // namespace sg
