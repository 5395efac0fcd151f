#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/SGActionManager.h"
#include "engine/sprites/SGAnimate.h"
#include "engine/sprites/SGAnimation.h"
#include "engine/sprites/SGAnimationFrame.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/actions/SGFadeIn.h"
#include "engine/actions/SGFadeOut.h"
#include "engine/actions/SGFadeTo.h"
#include "engine/nodes/SGNode.h"
#include "engine/actions/SGRepeat.h"
#include "engine/actions/SGRepeatForever.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteFrame.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/engine/SpriteTestTextures.h"

using sg::SGActionInterval;
using sg::SGAnimate;
using sg::SGAnimation;
using sg::SGRect;
using sg::SGSprite;
using sg::SGSpriteFrame;

namespace {

class FadeAnimateTest : public kxtest::SpriteGLTestContext {
protected:
    void SetUp() override {
        kxtest::SpriteGLTestContext::SetUp();
        texture = kxtest::makeTexture(64, 16, [](int, int) { return sg::sgColor4B{255, 255, 255, 255}; });
        for (int i = 0; i < 4; ++i) {
            frames.push_back(SGSpriteFrame::createWithTexture(texture, SGRect(i * 16.0f, 0, 16, 16), false,
                                                             sg::SGPoint(), sg::SGSize(16, 16)));
        }
    }

    // An animation of the first frames with these delay units.
    SGAnimation* animationWithUnits(const std::vector<float>& units, float delayPerUnit, unsigned int loops) {
        sg::SGArray* entries = sg::SGArray::create();
        for (std::size_t i = 0; i < units.size(); ++i) {
            auto* entry = new sg::SGAnimationFrame();
            entry->initWithSpriteFrame(frames[i], units[i], nullptr);
            entries->addObject(entry);
            entry->release();
        }
        return SGAnimation::createWithAnimationFrames(entries, delayPerUnit, loops);
    }

    // Index of the frame whose rectangle the sprite shows, -1 for none of them.
    int shownFrame(SGSprite* sprite) const {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (sprite->getTextureRect().equals(frames[i]->getRect())) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    sg::SGTexture2D* texture = nullptr;
    std::vector<SGSpriteFrame*> frames;
};

struct FadeCase {
    const char* name;
    SGActionInterval* (*make)();
    int expected[5];
};

} // namespace

// A 2-second fade driven by frames of 0.7 (the first step counts no time), 0.5, 1, 1 and 1 s.
TEST_F(FadeAnimateTest, FadesStepByTruncatedProgress) {
    const FadeCase cases[] = {
        {"fade out", [] { return static_cast<SGActionInterval*>(sg::SGFadeOut::create(2)); }, {255, 191, 63, 0, 0}},
        {"fade in", [] { return static_cast<SGActionInterval*>(sg::SGFadeIn::create(2)); }, {0, 63, 191, 255, 255}},
        {"fade to 0 from 200", [] { return static_cast<SGActionInterval*>(sg::SGFadeTo::create(2, 0)); },
         {200, 150, 50, 0, 0}},
        {"fade to 250 from 200", [] { return static_cast<SGActionInterval*>(sg::SGFadeTo::create(2, 250)); },
         {200, 212, 237, 250, 250}},
    };
    const float deltas[] = {0.7f, 0.5f, 1.0f, 1.0f, 1.0f};
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SGSprite* sprite = SGSprite::createWithTexture(texture);
        sprite->setOpacity(200);
        SGActionInterval* fade = c.make();
        fade->startWithTarget(sprite);
        for (int i = 0; i < 5; ++i) {
            fade->step(deltas[i]);
            EXPECT_EQ(sprite->getOpacity(), c.expected[i]) << "step " << i;
            EXPECT_EQ(sprite->getQuad().tl.color.a, c.expected[i]) << "step " << i;
        }
        EXPECT_TRUE(fade->isDone());
    }
}

TEST_F(FadeAnimateTest, FadeReversesAndCopies) {
    auto* in = dynamic_cast<sg::SGFadeIn*>(sg::SGFadeOut::create(1.5f)->reverse());
    ASSERT_NE(in, nullptr);
    EXPECT_FLOAT_EQ(in->getDuration(), 1.5f);
    auto* out = dynamic_cast<sg::SGFadeOut*>(in->reverse());
    ASSERT_NE(out, nullptr);
    EXPECT_FLOAT_EQ(out->getDuration(), 1.5f);

    auto* copy = dynamic_cast<sg::SGFadeTo*>(sg::SGFadeTo::create(3, 17)->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 3.0f);
    EXPECT_EQ(copy->getToOpacity(), 17);
    copy->release();
}

TEST_F(FadeAnimateTest, FadeOnANodeWithoutColourDoesNothingAndFinishes) {
    auto* node = new sg::SGNode();
    node->init();
    node->autorelease();
    sg::SGFadeTo* fade = sg::SGFadeTo::create(2, 0);
    fade->startWithTarget(node);
    fade->step(0);
    EXPECT_FALSE(fade->isDone());
    fade->step(1.9f);
    EXPECT_FALSE(fade->isDone());
    fade->step(0.2f);
    EXPECT_TRUE(fade->isDone());
}

TEST_F(FadeAnimateTest, SplitTimesFollowTheDelayUnits) {
    const struct {
        std::vector<float> units;
        float delayPerUnit;
        std::vector<float> splits;
    } cases[] = {
        {{1, 2, 1}, 0.1f, {0.0f, 0.25f, 0.75f}},
        {{1, 1}, 0.0f, {0.0f, 0.5f}},
        {{0, 0, 0}, 0.1f, {0.0f, 0.0f, 0.0f}},
        {{}, 0.1f, {}},
    };
    for (const auto& c : cases) {
        SGAnimate* animate = SGAnimate::create(animationWithUnits(c.units, c.delayPerUnit, 1));
        ASSERT_NE(animate, nullptr);
        ASSERT_EQ(animate->getSplitTimes().size(), c.splits.size());
        for (std::size_t i = 0; i < c.splits.size(); ++i) {
            EXPECT_FALSE(std::isnan(animate->getSplitTimes()[i]));
            EXPECT_FLOAT_EQ(animate->getSplitTimes()[i], c.splits[i]) << "frame " << i;
        }
    }
    EXPECT_EQ(SGAnimate::create(nullptr), nullptr);
}

TEST_F(FadeAnimateTest, AnimateShowsFramesPerLoop) {
    // Units 1, 2, 1 of 0.25 s: one loop lasts 1 s, two loops 2 s.
    SGAnimate* animate = SGAnimate::create(animationWithUnits({1, 2, 1}, 0.25f, 2));
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getDuration(), 2.0f);
    SGSprite* sprite = SGSprite::createWithSpriteFrame(frames[3]);
    animate->startWithTarget(sprite);
    const struct {
        float dt;
        int frame;
    } steps[] = {{0.9f, 0}, {0.3f, 1}, {0.5f, 2}, {0.3f, 0}, {0.3f, 1}, {0.6f, 2}};
    for (const auto& s : steps) {
        animate->step(s.dt);
        EXPECT_EQ(shownFrame(sprite), s.frame) << "elapsed " << animate->getElapsed();
    }
    EXPECT_TRUE(animate->isDone());
}

TEST_F(FadeAnimateTest, RepeatOnceOfARestoringAnimationEndsOnThePreviousFrame) {
    SGAnimation* animation = animationWithUnits({1, 1}, 0.5f, 1);
    animation->setRestorePreviousFrame(true);
    SGSprite* sprite = SGSprite::createWithSpriteFrame(frames[3]);
    sg::SGRepeat* repeat = sg::SGRepeat::create(SGAnimate::create(animation), 1);
    repeat->startWithTarget(sprite);
    repeat->step(0);
    EXPECT_EQ(shownFrame(sprite), 0);
    repeat->step(0.6f);
    EXPECT_EQ(shownFrame(sprite), 1);
    repeat->step(0.6f);
    EXPECT_TRUE(repeat->isDone());
    repeat->stop();
    EXPECT_EQ(shownFrame(sprite), 3);
}

TEST_F(FadeAnimateTest, ReverseKeepsTimingAndRestoreFlag) {
    SGAnimation* animation = animationWithUnits({1, 2, 1}, 0.25f, 3);
    animation->setRestorePreviousFrame(true);
    auto* reversed = dynamic_cast<SGAnimate*>(SGAnimate::create(animation)->reverse());
    ASSERT_NE(reversed, nullptr);
    SGAnimation* back = reversed->getAnimation();
    ASSERT_NE(back, animation);
    EXPECT_FLOAT_EQ(back->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(back->getLoops(), 3u);
    EXPECT_TRUE(back->getRestorePreviousFrame());
    ASSERT_EQ(back->getFrames()->count(), 3u);
    auto entry = [&](unsigned int i) { return static_cast<sg::SGAnimationFrame*>(back->getFrames()->objectAtIndex(i)); };
    EXPECT_TRUE(entry(0)->getSpriteFrame()->getRect().equals(frames[2]->getRect()));
    EXPECT_FLOAT_EQ(entry(1)->getDelayUnits(), 2.0f);
    EXPECT_TRUE(entry(2)->getSpriteFrame()->getRect().equals(frames[0]->getRect()));
}

TEST_F(FadeAnimateTest, TaggedAnimationIsFoundThroughTheActionManager) {
    SGSprite* sprite = SGSprite::createWithSpriteFrame(frames[0]);
    sg::SGRepeatForever* forever = sg::SGRepeatForever::create(SGAnimate::create(animationWithUnits({1, 1}, 0.1f, 1)));
    forever->setTag(76);
    sprite->runAction(forever);
    EXPECT_EQ(director->getActionManager()->getActionByTag(76, sprite), forever);
    EXPECT_EQ(sprite->getActionByTag(76), forever);
}
