#pragma once

namespace sg {

// Interface of the nodes that show a text.
class SGLabelProtocol {
public:
    virtual ~SGLabelProtocol() = default;

    // UTF-8 text; null is taken as empty.
    virtual void setString(const char* text) = 0;
    // The text as last set; never null.
    virtual const char* getString() = 0;
};

} // namespace sg
