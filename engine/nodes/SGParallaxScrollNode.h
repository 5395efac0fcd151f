#pragma once

#include "engine/nodes/SGLayer.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

namespace sg {

class SGArray;
class SGNode;

// Layer whose children scroll at their own speeds and jump back by a fixed distance when they
// leave the range (the window size at init), so that a few copies of an image make an endless
// background. One SGParallaxScrollOffset record per child, kept for the node's lifetime.
// Main thread only.
class SGParallaxScrollNode : public SGLayer {
public:
    SGParallaxScrollNode();
    // Releases the record array.
    ~SGParallaxScrollNode() override;

    // Autoreleased node; null when the layer init fails.
    static SGParallaxScrollNode* create();

    // Layer init, empty record array, range = window size in points, anchor (0, 0).
    bool init() override;

    using SGLayer::addChild;
    // Adds the child with its lower-left corner at the position (anchor (0.5, 0.5) at the position
    // plus half its scaled size) and a record of the ratio, scroll offset and relative velocity.
    // A null child or one that already has a parent is ignored.
    virtual void addChild(SGNode* child, int z, const SGPoint& ratio, const SGPoint& position,
                          const SGPoint& scrollOffset, const SGPoint& relVelocity);
    // Adds the array's nodes end to end along the direction from the position, gap apart, each
    // wrapping by the strip's total length. A null array adds nothing; non-nodes are skipped.
    virtual void addRepeatingStrip(SGArray* nodes, int z, const SGPoint& ratio, const SGPoint& position,
                                   const SGPoint& direction, const SGPoint& relVelocity, const SGPoint& gap);
    // Moves every child by (velocity + its relative velocity) x 32 x dt x its ratio, then wraps
    // a child that left the range in the direction it moves.
    virtual void updateWithVelocity(const SGPoint& velocity, float dt);

    // The records, in the order added.
    SGArray* getScrollOffsets() const { return m_scrollOffsets; }

protected:
    SGSize m_range;
    SGArray* m_scrollOffsets = nullptr;
    float m_childRotation = 0.0f;
};

}  // namespace sg
