/*
 * Works out displayed colour and opacity from parent to child. A node asks for its parent's
 * factor, scales its own value by it and hands the result to its children. Each child is told
 * through its own update method and decides there whether to pass the value further down, so no
 * state is kept here.
 */
#include "engine/nodes/RGBACascade.h"

#include "engine/base/SGArray.h"
#include "engine/nodes/SGNode.h"
#include "engine/nodes/SGRGBAProtocol.h"

namespace sg {

namespace {

SGRGBAProtocol* cascadingParent(const SGNode* node) {
    return dynamic_cast<SGRGBAProtocol*>(node->getParent());
}

// Calls fn on each child with the interface; children are held for the call.
template <typename Fn>
void forEachRGBAChild(const SGNode* node, Fn fn) {
    SGArray* children = node->getChildren();
    if (!children) {
        return;
    }
    // The count is read again on each pass, so the loop stays in range if fn shortens the list.
    for (unsigned int i = 0; i < children->count(); ++i) {
        SGObject* child = children->objectAtIndex(i);
        if (SGRGBAProtocol* rgba = dynamic_cast<SGRGBAProtocol*>(child)) {
            child->retain();
            fn(rgba);
            child->release();
        }
    }
}

} // namespace

uint8_t cascadeChannel(uint8_t value, uint8_t parent) {
    // The product is an int of at most 65025, so it cannot overflow; 200 under a parent of 128
    // gives 25600 / 255.0 = 100.39, stored as 100.
    return static_cast<uint8_t>(value * parent / 255.0);
}

sgColor3B cascadeColor(const sgColor3B& value, const sgColor3B& parent) {
    return sgColor3B{cascadeChannel(value.r, parent.r), cascadeChannel(value.g, parent.g),
                     cascadeChannel(value.b, parent.b)};
}

uint8_t parentCascadedOpacity(const SGNode* node) {
    SGRGBAProtocol* parent = cascadingParent(node);
    if (parent && parent->isCascadeOpacityEnabled()) {
        return parent->getDisplayedOpacity();
    }
    // 255 is the neutral factor: value x 255 / 255.0 gives the value back unchanged.
    return 255;
}

sgColor3B parentCascadedColor(const SGNode* node) {
    SGRGBAProtocol* parent = cascadingParent(node);
    if (parent && parent->isCascadeColorEnabled()) {
        return parent->getDisplayedColor();
    }
    return sgColor3B{255, 255, 255};
}

void cascadeOpacityToChildren(const SGNode* node, uint8_t opacity) {
    forEachRGBAChild(node, [opacity](SGRGBAProtocol* child) { child->updateDisplayedOpacity(opacity); });
}

void cascadeColorToChildren(const SGNode* node, const sgColor3B& color) {
    forEachRGBAChild(node, [&color](SGRGBAProtocol* child) { child->updateDisplayedColor(color); });
}

} // namespace sg
