/*
 * Moves layers of a background at different speeds and wraps them round to look endless. Adding a
 * child stores a record of its ratio, wrap distance and extra velocity next to the normal child
 * entry; each velocity update walks the records, shifts the child and wraps it. The node must be
 * initialised first, since both steps do nothing without the record array.
 */
#include "engine/nodes/SGParallaxScrollNode.h"

#include <cmath>

#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/nodes/SGParallaxScrollOffset.h"

namespace sg {

namespace {

constexpr float kVelocityScale = 32.0f;

}  // namespace

SGParallaxScrollNode::SGParallaxScrollNode() = default;

SGParallaxScrollNode::~SGParallaxScrollNode() {
    if (m_scrollOffsets) {
        m_scrollOffsets->release();
    }
}

SGParallaxScrollNode* SGParallaxScrollNode::create() {
    auto* node = new SGParallaxScrollNode();
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool SGParallaxScrollNode::init() {
    if (!SGLayer::init()) {
        return false;
    }
    SGArray* records = SGArray::create();
    // The array comes autoreleased, so it is retained here to outlive the pool; the destructor or
    // a repeated init gives that reference back.
    records->retain();
    if (m_scrollOffsets) {
        m_scrollOffsets->release();
    }
    m_scrollOffsets = records;
    m_range = SGDirector::sharedDirector()->getWinSize();
    setAnchorPoint(SGPoint());
    m_childRotation = 0.0f;
    return true;
}

void SGParallaxScrollNode::addChild(SGNode* child, int z, const SGPoint& ratio, const SGPoint& position,
                                    const SGPoint& scrollOffset, const SGPoint& relVelocity) {
    if (!child || child->getParent() || !m_scrollOffsets) {
        return;
    }
    const SGSize& size = child->getContentSize();
    // The child will be anchored at its centre, so half its scaled size is added to keep the
    // lower-left corner at the requested position.
    const SGPoint half(size.width * child->getScaleX() * 0.5f, size.height * child->getScaleY() * 0.5f);
    SGParallaxScrollOffset* record =
        SGParallaxScrollOffset::createWithNode(child, ratio, position + half, scrollOffset, relVelocity);
    if (!record) {
        return;
    }
    m_scrollOffsets->addObject(record);
    // Must follow the record's creation, which sets the anchor to (0, 0).
    child->setAnchorPoint(SGPoint(0.5f, 0.5f));
    child->setRotation(m_childRotation);
    // The base overload attaches the child without making a second record.
    SGLayer::addChild(child, z);
}

void SGParallaxScrollNode::addRepeatingStrip(SGArray* nodes, int z, const SGPoint& ratio, const SGPoint& position,
                                             const SGPoint& direction, const SGPoint& relVelocity,
                                             const SGPoint& gap) {
    if (!nodes) {
        return;
    }
    // A first pass is needed because each node's record takes the length of the whole strip. Two
    // nodes 100 wide with gap 10 along (1, 0) give length.x = 220.
    SGPoint length;
    for (unsigned int i = 0; i < nodes->count(); ++i) {
        auto* node = dynamic_cast<SGNode*>(nodes->objectAtIndex(i));
        if (!node) {
            continue;
        }
        const SGSize& size = node->getContentSize();
        length.x += size.width * node->getScaleX() + direction.x * gap.x;
        length.y += size.height * node->getScaleY() + direction.y * gap.y;
    }
    SGPoint current = position;
    for (unsigned int i = 0; i < nodes->count(); ++i) {
        auto* node = dynamic_cast<SGNode*>(nodes->objectAtIndex(i));
        if (!node) {
            continue;
        }
        addChild(node, z, ratio, current, length, relVelocity);
        const SGSize& size = node->getContentSize();
        current.x += direction.x * (size.width * node->getScaleX() + gap.x);
        current.y += direction.y * (size.height * node->getScaleY() + gap.y);
    }
}

void SGParallaxScrollNode::updateWithVelocity(const SGPoint& velocity, float dt) {
    if (!m_scrollOffsets) {
        return;
    }
    const SGPoint v = velocity * kVelocityScale;
    for (unsigned int i = 0; i < m_scrollOffsets->count(); ++i) {
        auto* record = static_cast<SGParallaxScrollOffset*>(m_scrollOffsets->objectAtIndex(i));
        SGNode* child = record->getChild();
        // A record's child can be cleared through its setter.
        if (!child) {
            continue;
        }
        const SGPoint total = v + record->getRelVelocity() * kVelocityScale;
        const SGPoint& ratio = record->getRatio();
        // With total.x = -32, dt 0.5 and ratio 0.5 the child moves 8 points left.
        const SGPoint move(total.x * dt * ratio.x, total.y * dt * ratio.y);
        SGPoint position = child->getPosition() + move;

        const SGSize& size = child->getContentSize();
        const SGPoint& offset = record->getScrollOffset();
        // Testing the direction of movement keeps a child that has just wrapped from being thrown
        // back. A child 100 wide at x = -101, moving left in a strip of 220, lands at 119.
        if (move.x < 0.0f && position.x + size.width * child->getScaleX() < 0.0f) {
            position.x += std::fabs(offset.x);
        } else if (move.x > 0.0f && position.x > m_range.width) {
            position.x -= std::fabs(offset.x);
        }
        if (move.y < 0.0f && position.y + size.height * child->getScaleY() < 0.0f) {
            position.y += std::fabs(offset.y);
        } else if (move.y > 0.0f && position.y > m_range.height) {
            position.y -= std::fabs(offset.y);
        }
        child->setPosition(position);
    }
}

}  // namespace sg
