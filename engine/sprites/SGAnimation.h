#pragma once

#include "engine/base/SGObject.h"

namespace sg {

class SGArray;
class SGSpriteFrame;

// A frame animation: SGAnimationFrame entries in play order, each shown for its delay units, with one
// delay per unit in seconds. The total delay units are summed when frames are set or added, not when
// a frame's own units change later. The frames array is retained.
class SGAnimation : public SGObject {
public:
    SGAnimation();
    // Releases the frames array.
    ~SGAnimation() override;

    // Empty, delay per unit 0, one loop, autoreleased.
    static SGAnimation* create();
    // Holds copies of the given frames (null: none); restore flag false. Autoreleased.
    static SGAnimation* createWithAnimationFrames(SGArray* frames, float delayPerUnit, unsigned int loops);

    bool initWithAnimationFrames(SGArray* frames, float delayPerUnit, unsigned int loops);
    // Appends an entry of one delay unit without user information; a null frame is ignored.
    void addSpriteFrame(SGSpriteFrame* spriteFrame);

    // A new animation (not autoreleased) with copies of the frames and the same timing and flags.
    SGObject* copyWithZone(SGZone* zone) override;

    virtual float getTotalDelayUnits() const;
    virtual float getDelayPerUnit() const;
    virtual void setDelayPerUnit(float delayPerUnit);
    // Total delay units times delay per unit, in seconds.
    virtual float getDuration() const;
    virtual SGArray* getFrames() const;
    // Retains the new array (may be null) before releasing the old one; the total is not recomputed.
    virtual void setFrames(SGArray* frames);
    virtual bool getRestorePreviousFrame() const;
    virtual void setRestorePreviousFrame(bool restore);
    virtual unsigned int getLoops() const;
    virtual void setLoops(unsigned int loops);

private:
    SGAnimation(const SGAnimation&) = delete;
    SGAnimation& operator=(const SGAnimation&) = delete;

    // Sum of the delay units of the frames array's entries.
    float sumDelayUnits() const;

    float m_totalDelayUnits = 0.0f;
    float m_delayPerUnit = 0.0f;
    SGArray* m_frames = nullptr;
    bool m_restorePreviousFrame = false;
    unsigned int m_loops = 1;
};

} // namespace sg
