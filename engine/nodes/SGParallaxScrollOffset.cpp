/*
 * Holds the scrolling data of one child while the parallax node does the moving. Creation goes
 * through the layer init, which zeroes the motion values, and then through initWithNode, which
 * stores the real ones and also places the node. The setters change just the stored value, and the
 * parallax node reads ratio, velocity and scroll offset afresh at each update.
 */
#include "engine/nodes/SGParallaxScrollOffset.h"

namespace sg {

SGParallaxScrollOffset::SGParallaxScrollOffset() = default;

SGParallaxScrollOffset* SGParallaxScrollOffset::create() {
    auto* record = new SGParallaxScrollOffset();
    if (!record->init()) {
        record->release();
        return nullptr;
    }
    record->autorelease();
    return record;
}

SGParallaxScrollOffset* SGParallaxScrollOffset::createWithNode(SGNode* node, const SGPoint& ratio,
                                                               const SGPoint& position, const SGPoint& scrollOffset,
                                                               const SGPoint& relVelocity) {
    SGParallaxScrollOffset* record = create();
    if (record) {
        record->initWithNode(node, ratio, position, scrollOffset, relVelocity);
    }
    return record;
}

bool SGParallaxScrollOffset::init() {
    if (!SGLayer::init()) {
        return false;
    }
    m_relVelocity = SGPoint();
    m_scrollOffset = SGPoint();
    // This is the record's own position as a layer, not that of the child.
    setPosition(SGPoint());
    m_ratio = SGPoint();
    return true;
}

bool SGParallaxScrollOffset::initWithNode(SGNode* node, const SGPoint& ratio, const SGPoint& position,
                                          const SGPoint& scrollOffset, const SGPoint& relVelocity) {
    m_ratio = ratio;
    m_scrollOffset = scrollOffset;
    m_relVelocity = relVelocity;
    m_origPosition = position;
    if (node) {
        node->setPosition(position);
        // The parallax node replaces this anchor with the centre right after creating the record,
        // having already added half the size to the position.
        node->setAnchorPoint(SGPoint());
    }
    m_child = node;
    return true;
}

const SGPoint& SGParallaxScrollOffset::getScrollOffset() const { return m_scrollOffset; }
void SGParallaxScrollOffset::setScrollOffset(const SGPoint& offset) { m_scrollOffset = offset; }
const SGPoint& SGParallaxScrollOffset::getOrigPosition() const { return m_origPosition; }
// Changes the stored starting point without moving the child.
void SGParallaxScrollOffset::setOrigPosition(const SGPoint& position) { m_origPosition = position; }
const SGPoint& SGParallaxScrollOffset::getRelVelocity() const { return m_relVelocity; }
void SGParallaxScrollOffset::setRelVelocity(const SGPoint& velocity) { m_relVelocity = velocity; }
const SGPoint& SGParallaxScrollOffset::getRatio() const { return m_ratio; }
void SGParallaxScrollOffset::setRatio(const SGPoint& ratio) { m_ratio = ratio; }
const SGPoint& SGParallaxScrollOffset::getSparePoint() const { return m_sparePoint; }
void SGParallaxScrollOffset::setSparePoint(const SGPoint& point) { m_sparePoint = point; }
SGNode* SGParallaxScrollOffset::getChild() const { return m_child; }
// Swaps the plain pointer; neither the old nor the new child is moved, retained or released.
void SGParallaxScrollOffset::setChild(SGNode* child) { m_child = child; }

}  // namespace sg
