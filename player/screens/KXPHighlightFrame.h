#pragma once

namespace sg {
class SGNode;
} // namespace sg

// The yellow frame that marks the keys' highlight on a button: four lines just inside the node's
// bounds, a child of the node above its pictures. Main thread only.
class KXPHighlightFrame {
public:
    // Child tag of the frame.
    static constexpr int kTag = 4;

    // Puts a frame of the node's current size on it (replacing an old one) or takes it off; a null
    // node does nothing.
    static void show(sg::SGNode* node, bool shown);
    // The node's frame, or null.
    static sg::SGNode* of(const sg::SGNode* node);
};
