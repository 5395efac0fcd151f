#pragma once

#include "engine/base/SGObject.h"

namespace sg {

class SGDictionary;
class SGSpriteFrame;

// One entry of a frame animation: a sprite frame shown for a number of delay units, with optional
// user information. Both objects are retained.
class SGAnimationFrame : public SGObject {
public:
    SGAnimationFrame();
    // Releases the sprite frame and the user information.
    ~SGAnimationFrame() override;

    // Sprite frame and user information may be null. Always true.
    bool initWithSpriteFrame(SGSpriteFrame* spriteFrame, float delayUnits, SGDictionary* userInfo);

    // A new entry (not autoreleased) with a copy of the sprite frame, the same delay units and a copy
    // of the user information when there is one.
    SGObject* copyWithZone(SGZone* zone) override;

    virtual SGSpriteFrame* getSpriteFrame() const;
    // Retains the new frame before releasing the old one.
    virtual void setSpriteFrame(SGSpriteFrame* spriteFrame);
    virtual float getDelayUnits() const;
    virtual void setDelayUnits(float delayUnits);
    virtual SGDictionary* getUserInfo() const;
    // Retains the new dictionary before releasing the old one.
    virtual void setUserInfo(SGDictionary* userInfo);

private:
    SGAnimationFrame(const SGAnimationFrame&) = delete;
    SGAnimationFrame& operator=(const SGAnimationFrame&) = delete;

    SGSpriteFrame* m_spriteFrame = nullptr;
    float m_delayUnits = 0.0f;
    SGDictionary* m_userInfo = nullptr;
};

} // namespace sg
