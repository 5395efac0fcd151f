#pragma once

#include <cstdint>

#include "engine/base/SGTypes.h"

namespace sg {

// Interface of everything with a colour and an opacity. The real values are the ones set; the
// displayed values are the real ones scaled by the parent's displayed values while cascading.
class SGRGBAProtocol {
public:
    virtual ~SGRGBAProtocol() = default;

    // Sets real and displayed colour, then cascades from the parent when cascading colour.
    virtual void setColor(const sgColor3B& color) = 0;
    // The real colour.
    virtual const sgColor3B& getColor() = 0;
    virtual const sgColor3B& getDisplayedColor() = 0;
    virtual uint8_t getDisplayedOpacity() = 0;
    // The real opacity.
    virtual uint8_t getOpacity() = 0;
    // Sets real and displayed opacity, then cascades from the parent when cascading opacity.
    virtual void setOpacity(uint8_t opacity) = 0;
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual bool isOpacityModifyRGB() = 0;
    virtual bool isCascadeColorEnabled() = 0;
    // Stores the flag; recomputes nothing.
    virtual void setCascadeColorEnabled(bool enabled) = 0;
    // Displayed = real x parent / 255 per channel (truncated); passed on to the children when
    // cascading colour.
    virtual void updateDisplayedColor(const sgColor3B& parentColor) = 0;
    virtual bool isCascadeOpacityEnabled() = 0;
    // Stores the flag; recomputes nothing.
    virtual void setCascadeOpacityEnabled(bool enabled) = 0;
    // Displayed = real x parent / 255 (truncated); passed on to the children when cascading
    // opacity.
    virtual void updateDisplayedOpacity(uint8_t parentOpacity) = 0;
};

} // namespace sg
