#pragma once

#include <vector>

#include "engine/actions/SGActionInterval.h"

namespace sg {

class SGAnimation;
class SGSpriteFrame;

// Plays a frame animation on a SGSprite target: each frame is shown from its split time (its
// share of the delay units before it) on, for every loop of the animation. When the animation
// restores the previous frame, the frame shown at the start comes back at stop. Animation and
// previous frame are retained.
class SGAnimate : public SGActionInterval {
public:
    SGAnimate() = default;
    // Releases the animation and the previous frame.
    ~SGAnimate() override;

    // Autoreleased; null for a null animation.
    static SGAnimate* create(SGAnimation* animation);
    // Duration = the animation's duration x its loops; one split time per frame (all 0 when the
    // delay units add up to 0). False for a null animation.
    bool initWithAnimation(SGAnimation* animation);

    virtual SGAnimation* getAnimation() const;
    // Retains the new animation before releasing the old one.
    virtual void setAnimation(SGAnimation* animation);

    SGObject* copyWithZone(SGZone* zone) override;
    void startWithTarget(SGNode* target) override;
    void stop() override;
    void update(float progress) override;
    // The frames in reverse order with the same timing and restore flag, autoreleased.
    SGActionInterval* reverse() override;

    const std::vector<float>& getSplitTimes() const { return m_splitTimes; }

protected:
    SGAnimation* m_animation = nullptr;
    std::vector<float> m_splitTimes;
    int m_nextFrame = 0;
    SGSpriteFrame* m_previousFrame = nullptr;
    unsigned int m_executedLoops = 0;
};

} // namespace sg
