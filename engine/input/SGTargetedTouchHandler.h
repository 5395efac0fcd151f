#pragma once

#include "engine/input/SGTouchHandler.h"

namespace sg {

class SGSet;

// Registration of a delegate that receives touches one by one. It remembers the touches its
// delegate claimed until they end or are cancelled.
class SGTargetedTouchHandler : public SGTouchHandler {
public:
    SGTargetedTouchHandler(SGTouchDelegate* delegate, int priority, bool swallowsTouches);
    // Releases the claimed touches.
    ~SGTargetedTouchHandler() override;

    // A swallowed touch reaches no handler after this one.
    bool isSwallowsTouches() const { return m_swallowsTouches; }
    void setSwallowsTouches(bool swallows) { m_swallowsTouches = swallows; }

    // Owned by the handler; never null.
    SGSet* getClaimedTouches() const { return m_claimedTouches; }

private:
    bool m_swallowsTouches;
    SGSet* m_claimedTouches;
};

} // namespace sg
