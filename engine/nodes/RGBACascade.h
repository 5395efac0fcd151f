#pragma once

#include <cstdint>

#include "engine/base/SGTypes.h"

namespace sg {

class SGNode;

// Shared steps of colour and opacity cascading for the nodes and layers with SGRGBAProtocol.

// truncate(value x parent / 255.0).
uint8_t cascadeChannel(uint8_t value, uint8_t parent);
// cascadeChannel on each of r, g and b.
sgColor3B cascadeColor(const sgColor3B& value, const sgColor3B& parent);
// The parent's displayed opacity when it has the interface and cascades opacity, else 255.
uint8_t parentCascadedOpacity(const SGNode* node);
// The parent's displayed colour when it has the interface and cascades colour, else white.
sgColor3B parentCascadedColor(const SGNode* node);
// updateDisplayedOpacity(opacity) on each child with the interface.
void cascadeOpacityToChildren(const SGNode* node, uint8_t opacity);
// updateDisplayedColor(color) on each child with the interface.
void cascadeColorToChildren(const SGNode* node, const sgColor3B& color);

} // namespace sg
