/*
 * Stores the frames and timing of a frame animation and derives its duration. Both creators and
 * copyWithZone go through initWithAnimationFrames, which takes the frames through setFrames and
 * sums their delay units into a stored total. addSpriteFrame adds to that total, and getDuration
 * multiplies it by the delay per unit.
 */
#include "engine/sprites/SGAnimation.h"

#include "engine/sprites/SGAnimationFrame.h"
#include "engine/base/SGArray.h"
#include "engine/sprites/SGSpriteFrame.h"

namespace sg {

SGAnimation::SGAnimation() = default;

SGAnimation::~SGAnimation() {
    if (m_frames) {
        m_frames->release();
    }
}

SGAnimation* SGAnimation::create() {
    auto* animation = new SGAnimation();
    animation->initWithAnimationFrames(nullptr, 0.0f, 1);
    animation->autorelease();
    return animation;
}

SGAnimation* SGAnimation::createWithAnimationFrames(SGArray* frames, float delayPerUnit, unsigned int loops) {
    auto* animation = new SGAnimation();
    animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool SGAnimation::initWithAnimationFrames(SGArray* frames, float delayPerUnit, unsigned int loops) {
    m_delayPerUnit = delayPerUnit;
    m_loops = loops;
    m_restorePreviousFrame = false;
    // Comes before the sum below, because sumDelayUnits reads m_frames. Null frames become an
    // empty array with a total of 0.
    setFrames(frames ? SGArray::createWithArray(frames) : SGArray::create());
    m_totalDelayUnits = sumDelayUnits();
    return true;
}

float SGAnimation::sumDelayUnits() const {
    float total = 0.0f;
    const unsigned int count = m_frames ? m_frames->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        // Entries of another type add nothing to the total.
        if (auto* frame = dynamic_cast<SGAnimationFrame*>(m_frames->objectAtIndex(i))) {
            total += frame->getDelayUnits();
        }
    }
    return total;
}

void SGAnimation::addSpriteFrame(SGSpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        return;
    }
    // Null when no initialiser has run, or after setFrames(nullptr).
    if (m_frames == nullptr) {
        setFrames(SGArray::create());
    }
    auto* frame = new SGAnimationFrame();
    frame->initWithSpriteFrame(spriteFrame, 1.0f, nullptr);
    m_frames->addObject(frame);
    frame->release();
    // Saves a fresh sum: three frames added to an empty animation at 0.1 s per unit give a total
    // of 3 and a duration of 0.3 s.
    m_totalDelayUnits += 1.0f;
}

SGObject* SGAnimation::copyWithZone(SGZone*) {
    auto* copy = new SGAnimation();
    copy->initWithAnimationFrames(m_frames, m_delayPerUnit, m_loops);
    // The initialiser has just reset the flag to false, so it is copied afterwards.
    copy->setRestorePreviousFrame(m_restorePreviousFrame);
    return copy;
}

float SGAnimation::getTotalDelayUnits() const {
    return m_totalDelayUnits;
}

float SGAnimation::getDelayPerUnit() const {
    return m_delayPerUnit;
}

void SGAnimation::setDelayPerUnit(float delayPerUnit) {
    m_delayPerUnit = delayPerUnit;
}

float SGAnimation::getDuration() const {
    return m_totalDelayUnits * m_delayPerUnit;
}

SGArray* SGAnimation::getFrames() const {
    return m_frames;
}

void SGAnimation::setFrames(SGArray* frames) {
    // Retaining first keeps the array alive when the same one is set again.
    if (frames) {
        frames->retain();
    }
    if (m_frames) {
        m_frames->release();
    }
    m_frames = frames;
}

bool SGAnimation::getRestorePreviousFrame() const {
    return m_restorePreviousFrame;
}

void SGAnimation::setRestorePreviousFrame(bool restore) {
    m_restorePreviousFrame = restore;
}

unsigned int SGAnimation::getLoops() const {
    return m_loops;
}

void SGAnimation::setLoops(unsigned int loops) {
    m_loops = loops;
}

} // namespace sg
