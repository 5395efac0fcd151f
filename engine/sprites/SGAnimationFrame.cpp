/*
 * Pairs a sprite frame with its delay units and optional user information, and owns one reference
 * to each of the two objects. The initialiser works through the setters, which share
 * assignRetainedFrame for the reference counting, and copyWithZone builds its result through the
 * same initialiser.
 */
#include "engine/sprites/SGAnimationFrame.h"

#include "engine/base/SGDictionary.h"
#include "engine/sprites/SGSpriteFrame.h"

namespace sg {

namespace {

// Replaces the object a slot owns; either side may be null. Retaining before releasing matters
// when value is already in the slot: a count of 1 goes to 2 and back to 1 instead of reaching 0.
template <typename T>
void assignRetainedFrame(T*& slot, T* value) {
    if (value) {
        value->retain();
    }
    if (slot) {
        slot->release();
    }
    slot = value;
}

// A copy of the object (autoreleased), or null for null.
template <typename T>
T* autoreleasedCopy(T* object) {
    if (object == nullptr) {
        return nullptr;
    }
    auto* copy = static_cast<T*>(object->copy());
    if (copy) {
        copy->autorelease();
    }
    return copy;
}

} // namespace

SGAnimationFrame::SGAnimationFrame() = default;

SGAnimationFrame::~SGAnimationFrame() {
    if (m_spriteFrame) {
        m_spriteFrame->release();
    }
    if (m_userInfo) {
        m_userInfo->release();
    }
}

bool SGAnimationFrame::initWithSpriteFrame(SGSpriteFrame* spriteFrame, float delayUnits, SGDictionary* userInfo) {
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

SGObject* SGAnimationFrame::copyWithZone(SGZone*) {
    auto* copy = new SGAnimationFrame();
    // The copies arrive autoreleased because the setters retain them, which leaves the new entry
    // with the one lasting reference to each.
    copy->initWithSpriteFrame(autoreleasedCopy(m_spriteFrame), m_delayUnits, autoreleasedCopy(m_userInfo));
    return copy;
}

SGSpriteFrame* SGAnimationFrame::getSpriteFrame() const {
    return m_spriteFrame;
}

void SGAnimationFrame::setSpriteFrame(SGSpriteFrame* spriteFrame) {
    assignRetainedFrame(m_spriteFrame, spriteFrame);
}

float SGAnimationFrame::getDelayUnits() const {
    return m_delayUnits;
}

void SGAnimationFrame::setDelayUnits(float delayUnits) {
    m_delayUnits = delayUnits;
}

SGDictionary* SGAnimationFrame::getUserInfo() const {
    return m_userInfo;
}

void SGAnimationFrame::setUserInfo(SGDictionary* userInfo) {
    assignRetainedFrame(m_userInfo, userInfo);
}

} // namespace sg
