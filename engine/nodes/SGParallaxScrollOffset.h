#pragma once

#include "engine/nodes/SGLayer.h"
#include "engine/math/SGPoint.h"

namespace sg {

class SGNode;

// Record of one child of a parallax scroll node: its speed ratio, its extra velocity, where it was
// placed and how far it jumps when it wraps. Used only as a record, never shown.
// The child is not retained; the parallax node owns it through its child list.
class SGParallaxScrollOffset : public SGLayer {
public:
    SGParallaxScrollOffset();

    // Autoreleased record with all points (0, 0); null when the layer init fails.
    static SGParallaxScrollOffset* create();
    // create(), then initWithNode; null when create fails.
    static SGParallaxScrollOffset* createWithNode(SGNode* node, const SGPoint& ratio, const SGPoint& position,
                                                  const SGPoint& scrollOffset, const SGPoint& relVelocity);

    // Layer init, then relative velocity, scroll offset, own position and ratio (0, 0).
    bool init() override;
    // Stores the values, places the node at the position with anchor (0, 0) and keeps it as the
    // child. A null node is kept as none.
    virtual bool initWithNode(SGNode* node, const SGPoint& ratio, const SGPoint& position,
                              const SGPoint& scrollOffset, const SGPoint& relVelocity);

    virtual const SGPoint& getScrollOffset() const;
    virtual void setScrollOffset(const SGPoint& offset);
    virtual const SGPoint& getOrigPosition() const;
    virtual void setOrigPosition(const SGPoint& position);
    virtual const SGPoint& getRelVelocity() const;
    virtual void setRelVelocity(const SGPoint& velocity);
    virtual const SGPoint& getRatio() const;
    virtual void setRatio(const SGPoint& ratio);
    virtual const SGPoint& getSparePoint() const;
    virtual void setSparePoint(const SGPoint& point);
    virtual SGNode* getChild() const;
    virtual void setChild(SGNode* child);

protected:
    SGPoint m_scrollOffset;
    SGPoint m_origPosition;
    SGPoint m_relVelocity;
    SGPoint m_ratio;
    SGPoint m_sparePoint;
    SGNode* m_child = nullptr;
};

}  // namespace sg
