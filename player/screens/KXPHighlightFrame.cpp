/*
 * Draws the border as one plain child node holding four thin colour sprites and finds it again by
 * its tag, so no state is kept outside the node tree.
 */
#include "player/screens/KXPHighlightFrame.h"

#include <cstdint>

#include "engine/math/SGRect.h"
#include "engine/nodes/SGNode.h"
#include "engine/sprites/SGSprite.h"
#include "player/screens/KXPColorSprite.h"

namespace {

// Line width in points and colour.
constexpr float kLineWidth = 4.0f;
constexpr std::uint8_t kRGB[3] = {255, 214, 0};

} // namespace

void KXPHighlightFrame::show(sg::SGNode* node, bool shown)
{
    if (node == nullptr) {
        return;
    }
    // Any old frame goes first, even when a new one follows, so the node never carries two of
    // these frames and the lines fit its present size.
    if (sg::SGNode* old = of(node)) {
        old->removeFromParentAndCleanup(true);
    }
    if (!shown) {
        return;
    }
    const sg::SGSize size = node->getContentSize();
    const float w = kLineWidth;
    auto* frame = new sg::SGNode();
    frame->init();
    // Bottom, top, left and right lines, just inside the node's bounds.
    const sg::SGRect lines[4] = {
        sg::SGRect(0.0f, 0.0f, size.width, w),
        sg::SGRect(0.0f, size.height - w, size.width, w),
        sg::SGRect(0.0f, 0.0f, w, size.height),
        sg::SGRect(size.width - w, 0.0f, w, size.height),
    };
    for (const sg::SGRect& line : lines) {
        // With the anchor at the corner, the rectangle's origin is the position as it stands: on a
        // node 50 points high the top line starts at 46.
        sg::SGSprite* sprite = createColorSprite(line.size, kRGB[0], kRGB[1], kRGB[2], 255);
        sprite->setAnchorPoint(sg::SGPoint(0.0f, 0.0f));
        sprite->setPosition(line.origin);
        frame->addChild(sprite);
    }
    node->addChild(frame, 1, kTag);
    frame->release();
}

sg::SGNode* KXPHighlightFrame::of(const sg::SGNode* node)
{
    return node != nullptr ? node->getChildByTag(kTag) : nullptr;
}
