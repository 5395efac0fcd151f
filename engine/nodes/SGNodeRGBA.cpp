/*
 * Keeps the set colour and opacity apart from the shown ones, so a parent's tint can be applied
 * again without losing what the caller asked for. A setter writes both copies, then, with
 * cascading on, runs the matching update method with the parent's value. That update recomputes
 * the shown value and hands it down to the children, so a change travels from a node through its
 * subtree.
 */
#include "engine/nodes/SGNodeRGBA.h"

#include "engine/nodes/RGBACascade.h"

namespace sg {

SGNodeRGBA::SGNodeRGBA() = default;

bool SGNodeRGBA::init() {
    m_displayedOpacity = 255;
    m_realOpacity = 255;
    m_displayedColor = sgColor3B{255, 255, 255};
    m_realColor = sgColor3B{255, 255, 255};
    m_cascadeColorEnabled = false;
    m_cascadeOpacityEnabled = false;
    return true;
}

uint8_t SGNodeRGBA::getOpacity() {
    return m_realOpacity;
}

uint8_t SGNodeRGBA::getDisplayedOpacity() {
    return m_displayedOpacity;
}

void SGNodeRGBA::setOpacity(uint8_t opacity) {
    m_displayedOpacity = m_realOpacity = opacity;
    if (m_cascadeOpacityEnabled) {
        updateDisplayedOpacity(parentCascadedOpacity(this));
    }
}

// Runs for a parent's change as well as for an own one. The flag gates just the pass to the
// children: this node is scaled either way, so real 128 under parent 128 shows 64.
void SGNodeRGBA::updateDisplayedOpacity(uint8_t parentOpacity) {
    m_displayedOpacity = cascadeChannel(m_realOpacity, parentOpacity);
    if (m_cascadeOpacityEnabled) {
        cascadeOpacityToChildren(this, m_displayedOpacity);
    }
}

bool SGNodeRGBA::isCascadeOpacityEnabled() {
    return m_cascadeOpacityEnabled;
}

void SGNodeRGBA::setCascadeOpacityEnabled(bool enabled) {
    m_cascadeOpacityEnabled = enabled;
}

const sgColor3B& SGNodeRGBA::getColor() {
    return m_realColor;
}

const sgColor3B& SGNodeRGBA::getDisplayedColor() {
    return m_displayedColor;
}

void SGNodeRGBA::setColor(const sgColor3B& color) {
    m_displayedColor = m_realColor = color;
    if (m_cascadeColorEnabled) {
        updateDisplayedColor(parentCascadedColor(this));
    }
}

void SGNodeRGBA::updateDisplayedColor(const sgColor3B& parentColor) {
    m_displayedColor = cascadeColor(m_realColor, parentColor);
    if (m_cascadeColorEnabled) {
        cascadeColorToChildren(this, m_displayedColor);
    }
}

bool SGNodeRGBA::isCascadeColorEnabled() {
    return m_cascadeColorEnabled;
}

void SGNodeRGBA::setCascadeColorEnabled(bool enabled) {
    m_cascadeColorEnabled = enabled;
}

void SGNodeRGBA::setOpacityModifyRGB(bool /*value*/) {}

bool SGNodeRGBA::isOpacityModifyRGB() {
    return false;
}

} // namespace sg
