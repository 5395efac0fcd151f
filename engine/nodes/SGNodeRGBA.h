#pragma once

#include <cstdint>

#include "engine/nodes/SGNode.h"
#include "engine/nodes/SGRGBAProtocol.h"

namespace sg {

// Node with a colour and an opacity, each kept as set (real) and as shown (displayed). With
// cascading on, the displayed values are scaled by the parent's and passed on to the children.
class SGNodeRGBA : public SGNode, public SGRGBAProtocol {
public:
    // Opacity 255, colour white, no cascading.
    SGNodeRGBA();

    // Resets colour, opacity and cascading to the initial values; true.
    bool init() override;

    uint8_t getOpacity() override;
    uint8_t getDisplayedOpacity() override;
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    bool isCascadeOpacityEnabled() override;
    void setCascadeOpacityEnabled(bool enabled) override;
    const sgColor3B& getColor() override;
    const sgColor3B& getDisplayedColor() override;
    void setColor(const sgColor3B& color) override;
    void updateDisplayedColor(const sgColor3B& parentColor) override;
    bool isCascadeColorEnabled() override;
    void setCascadeColorEnabled(bool enabled) override;
    // Nothing.
    void setOpacityModifyRGB(bool value) override;
    // False.
    bool isOpacityModifyRGB() override;

protected:
    uint8_t m_displayedOpacity = 255;
    uint8_t m_realOpacity = 255;
    sgColor3B m_displayedColor{255, 255, 255};
    sgColor3B m_realColor{255, 255, 255};
    bool m_cascadeColorEnabled = false;
    bool m_cascadeOpacityEnabled = false;
};

} // namespace sg
