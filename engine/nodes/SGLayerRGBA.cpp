/*
 * Keeps two versions of a layer's colour and opacity: the real one, as set, and the displayed one,
 * which is the real one scaled by the parent's. A setter stores both and, with cascading on, pulls
 * the parent's factor and runs the update method. That method recomputes the displayed value and
 * pushes it to the children, so a change travels down the tree.
 */
#include "engine/nodes/SGLayerRGBA.h"

#include "engine/nodes/RGBACascade.h"

namespace sg {

SGLayerRGBA::SGLayerRGBA() = default;

bool SGLayerRGBA::init() {
    if (!SGLayer::init()) {
        return false;
    }
    m_displayedOpacity = 255;
    m_realOpacity = 255;
    m_displayedColor = sgColor3B{255, 255, 255};
    m_realColor = sgColor3B{255, 255, 255};
    m_cascadeColorEnabled = false;
    m_cascadeOpacityEnabled = false;
    return true;
}

uint8_t SGLayerRGBA::getOpacity() {
    return m_realOpacity;
}

uint8_t SGLayerRGBA::getDisplayedOpacity() {
    return m_displayedOpacity;
}

void SGLayerRGBA::setOpacity(uint8_t opacity) {
    m_displayedOpacity = m_realOpacity = opacity;
    // With the layer's own cascading off, the parent is not asked and the displayed opacity equals
    // the real one until a parent pushes an update.
    if (m_cascadeOpacityEnabled) {
        updateDisplayedOpacity(parentCascadedOpacity(this));
    }
}

void SGLayerRGBA::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Starting from the real value keeps repeated updates from compounding: real 200 under parent
    // 128 gives 100 each time.
    m_displayedOpacity = cascadeChannel(m_realOpacity, parentOpacity);
    if (m_cascadeOpacityEnabled) {
        cascadeOpacityToChildren(this, m_displayedOpacity);
    }
}

bool SGLayerRGBA::isCascadeOpacityEnabled() {
    return m_cascadeOpacityEnabled;
}

void SGLayerRGBA::setCascadeOpacityEnabled(bool enabled) {
    // Only the flag changes; displayed values stay as they are until the next setter or parent
    // update.
    m_cascadeOpacityEnabled = enabled;
}

const sgColor3B& SGLayerRGBA::getColor() {
    return m_realColor;
}

const sgColor3B& SGLayerRGBA::getDisplayedColor() {
    return m_displayedColor;
}

void SGLayerRGBA::setColor(const sgColor3B& color) {
    m_displayedColor = m_realColor = color;
    if (m_cascadeColorEnabled) {
        updateDisplayedColor(parentCascadedColor(this));
    }
}

void SGLayerRGBA::updateDisplayedColor(const sgColor3B& parentColor) {
    m_displayedColor = cascadeColor(m_realColor, parentColor);
    if (m_cascadeColorEnabled) {
        cascadeColorToChildren(this, m_displayedColor);
    }
}

bool SGLayerRGBA::isCascadeColorEnabled() {
    return m_cascadeColorEnabled;
}

void SGLayerRGBA::setCascadeColorEnabled(bool enabled) {
    m_cascadeColorEnabled = enabled;
}

// The request is ignored: opacity never alters this layer's stored colour, which is why the getter
// answers false.
void SGLayerRGBA::setOpacityModifyRGB(bool /*value*/) {}

bool SGLayerRGBA::isOpacityModifyRGB() {
    return false;
}

} // namespace sg
