/*
 * Plays an animation on a sprite by turning the progress of the action into a frame to show.
 * initWithAnimation works out at which fraction of a loop each frame starts; update then walks
 * forward from m_nextFrame and shows the frames that are due. Starting the action rewinds this
 * position and, if the animation asks for it, keeps the sprite's frame so that stop can put it
 * back.
 */
#include "engine/sprites/SGAnimate.h"

#include <cmath>

#include "engine/sprites/SGAnimation.h"
#include "engine/sprites/SGAnimationFrame.h"
#include "engine/base/SGArray.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteFrame.h"
#include "engine/base/SGZone.h"

namespace sg {

SGAnimate::~SGAnimate() {
    if (m_animation) {
        m_animation->release();
    }
    if (m_previousFrame) {
        m_previousFrame->release();
    }
}

SGAnimate* SGAnimate::create(SGAnimation* animation) {
    auto* action = new SGAnimate();
    if (!action->initWithAnimation(animation)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool SGAnimate::initWithAnimation(SGAnimation* animation) {
    if (!animation) {
        return false;
    }
    const float singleDuration = animation->getDuration();
    initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    m_nextFrame = 0;
    setAnimation(animation);
    if (m_previousFrame) {
        m_previousFrame->release();
        m_previousFrame = nullptr;
    }
    m_executedLoops = 0;

    m_splitTimes.clear();
    SGArray* frames = animation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    m_splitTimes.reserve(count);
    const float totalUnits = animation->getTotalDelayUnits();
    float accumulated = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        // The start of the frame as a fraction of one loop. Delay units 1, 2 and 1, 4 in total,
        // give 0, 0.25 and 0.75. A total of 0 leaves all starts at 0.
        float split = 0.0f;
        if (totalUnits > 0.0f) {
            split = singleDuration > 0.0f ? accumulated * (singleDuration / totalUnits) / singleDuration
                                          : accumulated / totalUnits;
        }
        m_splitTimes.push_back(split);
        // An object of another type adds no time but keeps its slot, so the indices match the
        // frame array.
        if (auto* frame = dynamic_cast<SGAnimationFrame*>(frames->objectAtIndex(i))) {
            accumulated += frame->getDelayUnits();
        }
    }
    return true;
}

SGAnimation* SGAnimate::getAnimation() const {
    return m_animation;
}

void SGAnimate::setAnimation(SGAnimation* animation) {
    if (animation == m_animation) {
        return;
    }
    if (animation) {
        animation->retain();
    }
    if (m_animation) {
        m_animation->release();
    }
    m_animation = animation;
}

SGObject* SGAnimate::copyWithZone(SGZone* zone) {
    // A subclass copying itself can pass its object in the zone; otherwise a new one is made here.
    SGAnimate* copy = zone && zone->copyObject ? static_cast<SGAnimate*>(zone->copyObject) : new SGAnimate();
    SGZone inner(copy);
    SGActionInterval::copyWithZone(&inner);
    if (m_animation) {
        auto* animation = static_cast<SGAnimation*>(m_animation->copy());
        copy->initWithAnimation(animation);
        // initWithAnimation has retained the copied animation, so the reference from copy is given
        // up.
        animation->release();
    }
    return copy;
}

void SGAnimate::startWithTarget(SGNode* target) {
    SGActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<SGSprite*>(target);
    if (m_animation && m_animation->getRestorePreviousFrame() && sprite) {
        SGSpriteFrame* frame = sprite->displayFrame();
        // Kept alive by this action, since the sprite changes frames while the animation runs.
        if (frame) {
            frame->retain();
        }
        if (m_previousFrame) {
            m_previousFrame->release();
        }
        m_previousFrame = frame;
    }
    m_nextFrame = 0;
    m_executedLoops = 0;
}

void SGAnimate::stop() {
    // Done before the base class stop, since restoring needs m_target.
    if (m_animation && m_animation->getRestorePreviousFrame() && m_target) {
        if (auto* sprite = dynamic_cast<SGSprite*>(m_target)) {
            sprite->setDisplayFrame(m_previousFrame);
        }
    }
    SGActionInterval::stop();
}

void SGAnimate::update(float progress) {
    if (!m_animation) {
        return;
    }
    float t = progress;
    // Progress 0.5 with 3 loops gives 1.5, that is loop 1 at 0.5. Progress 1 is left alone, as its
    // fraction would be 0 and the last frames would not be shown.
    if (t < 1.0f) {
        t *= static_cast<float>(m_animation->getLoops());
        const auto loopNumber = static_cast<unsigned int>(t);
        if (loopNumber > m_executedLoops) {
            m_nextFrame = 0;
            ++m_executedLoops;
        }
        t = std::fmod(t, 1.0f);
    }
    SGArray* frames = m_animation->getFrames();
    auto* sprite = dynamic_cast<SGSprite*>(m_target);
    if (!frames) {
        return;
    }
    // setAnimation does not rebuild m_splitTimes, so the shorter of the two bounds the loop.
    const int count = static_cast<int>(frames->count() < m_splitTimes.size() ? frames->count() : m_splitTimes.size());
    for (int i = m_nextFrame; i < count; ++i) {
        if (m_splitTimes[static_cast<size_t>(i)] > t) {
            break;
        }
        auto* frame = dynamic_cast<SGAnimationFrame*>(frames->objectAtIndex(static_cast<unsigned int>(i)));
        if (sprite && frame) {
            sprite->setDisplayFrame(frame->getSpriteFrame());
        }
        m_nextFrame = i + 1;
    }
}

SGActionInterval* SGAnimate::reverse() {
    if (!m_animation) {
        return nullptr;
    }
    SGArray* frames = m_animation->getFrames();
    SGArray* reversed = SGArray::createWithCapacity(frames ? frames->count() : 0);
    if (frames) {
        // i runs from the count down to 1, as an unsigned index is never below 0 and could not end
        // the loop.
        for (unsigned int i = frames->count(); i > 0; --i) {
            // The frame objects are shared with the original animation, not copied.
            reversed->addObject(frames->objectAtIndex(i - 1));
        }
    }
    SGAnimation* animation =
        SGAnimation::createWithAnimationFrames(reversed, m_animation->getDelayPerUnit(), m_animation->getLoops());
    if (!animation) {
        return nullptr;
    }
    animation->setRestorePreviousFrame(m_animation->getRestorePreviousFrame());
    return SGAnimate::create(animation);
}

} // namespace sg
