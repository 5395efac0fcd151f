#include <gtest/gtest.h>

#include "engine/sprites/SGAnimation.h"
#include "engine/sprites/SGAnimationCache.h"
#include "engine/sprites/SGAnimationFrame.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGPoolManager.h"
#include "engine/sprites/SGSpriteFrame.h"
#include "engine/base/SGString.h"

using sg::SGAnimation;
using sg::SGAnimationFrame;
using sg::SGArray;
using sg::SGSpriteFrame;

namespace {

class AnimationTest : public ::testing::Test {
protected:
    ~AnimationTest() override {
        sg::SGAnimationCache::purgeSharedAnimationCache();
        sg::SGPoolManager::sharedPoolManager()->pop();
    }

    static SGSpriteFrame* spriteFrame(float x) {
        auto* frame = new SGSpriteFrame();
        frame->initWithTextureFilename("sheet.png", {x, 0, 4, 4}, false, {0, 0}, {4, 4});
        frame->autorelease();
        return frame;
    }
    static SGAnimationFrame* entry(SGSpriteFrame* sprite, float units, sg::SGDictionary* info = nullptr) {
        auto* frame = new SGAnimationFrame();
        frame->initWithSpriteFrame(sprite, units, info);
        frame->autorelease();
        return frame;
    }
    static SGAnimationFrame* frameAt(SGAnimation* animation, unsigned int i) {
        return static_cast<SGAnimationFrame*>(animation->getFrames()->objectAtIndex(i));
    }
};

} // namespace

TEST_F(AnimationTest, AddedSpriteFramesCountOneUnitEach) {
    SGAnimation* animation = SGAnimation::create();
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_FALSE(animation->getRestorePreviousFrame());
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.0f);

    SGSpriteFrame* first = spriteFrame(0);
    animation->addSpriteFrame(first);
    animation->addSpriteFrame(spriteFrame(4));
    animation->addSpriteFrame(spriteFrame(8));
    animation->addSpriteFrame(nullptr);
    animation->setDelayPerUnit(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.0f);
    EXPECT_NEAR(animation->getDuration(), 0.1f, 1e-6f);
    ASSERT_EQ(animation->getFrames()->count(), 3u);
    EXPECT_EQ(frameAt(animation, 0)->getSpriteFrame(), first);
    EXPECT_FLOAT_EQ(frameAt(animation, 0)->getDelayUnits(), 1.0f);
    EXPECT_EQ(frameAt(animation, 0)->getUserInfo(), nullptr);

    // A frame's own units changing later leaves the total as it was summed.
    frameAt(animation, 1)->setDelayUnits(5.0f);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.0f);
}

TEST_F(AnimationTest, CreatedFromFramesHoldsCopies) {
    sg::SGDictionary* info = sg::SGDictionary::create();
    info->setObject(sg::SGString::create("v"), "k");
    SGAnimationFrame* a = entry(spriteFrame(0), 1.0f, info);
    SGAnimationFrame* b = entry(spriteFrame(4), 2.0f);
    SGAnimationFrame* c = entry(spriteFrame(8), 0.5f);
    SGArray* frames = SGArray::create(a, b, c);

    SGAnimation* animation = SGAnimation::createWithAnimationFrames(frames, 0.1f, 3);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.5f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.35f);
    EXPECT_EQ(animation->getLoops(), 3u);
    ASSERT_EQ(animation->getFrames()->count(), 3u);
    EXPECT_NE(animation->getFrames(), frames);

    SGAnimationFrame* held = frameAt(animation, 0);
    EXPECT_NE(held, a);
    EXPECT_NE(held->getSpriteFrame(), a->getSpriteFrame());
    EXPECT_TRUE(held->getSpriteFrame()->getRectInPixels().equals(a->getSpriteFrame()->getRectInPixels()));
    ASSERT_NE(held->getUserInfo(), nullptr);
    EXPECT_NE(held->getUserInfo(), info);
    EXPECT_EQ(held->getUserInfo()->valueForKey("k")->getString(), "v");

    a->setDelayUnits(9.0f);
    EXPECT_FLOAT_EQ(held->getDelayUnits(), 1.0f);

    // An empty or missing list gives an animation without frames and no units.
    EXPECT_FLOAT_EQ(SGAnimation::createWithAnimationFrames(nullptr, 1.0f, 1)->getTotalDelayUnits(), 0.0f);
    EXPECT_EQ(SGAnimation::createWithAnimationFrames(SGArray::create(), 1.0f, 1)->getFrames()->count(), 0u);
}

TEST_F(AnimationTest, CopyKeepsTimingAndFlagsWithCopiedFrames) {
    SGAnimation* animation = SGAnimation::createWithAnimationFrames(
        SGArray::create(entry(spriteFrame(0), 2.0f), entry(nullptr, 1.5f)), 0.25f, 4);
    animation->setRestorePreviousFrame(true);

    auto* copy = static_cast<SGAnimation*>(animation->copy());
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 3.5f);
    EXPECT_FLOAT_EQ(copy->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(copy->getLoops(), 4u);
    EXPECT_TRUE(copy->getRestorePreviousFrame());
    ASSERT_EQ(copy->getFrames()->count(), 2u);
    EXPECT_NE(frameAt(copy, 0), frameAt(animation, 0));
    EXPECT_NE(frameAt(copy, 0)->getSpriteFrame(), frameAt(animation, 0)->getSpriteFrame());
    EXPECT_EQ(frameAt(copy, 1)->getSpriteFrame(), nullptr);
    copy->release();

    // Without a frames array the total is 0 and frames can still be added.
    animation->setFrames(nullptr);
    auto* bare = static_cast<SGAnimation*>(animation->copy());
    EXPECT_FLOAT_EQ(bare->getTotalDelayUnits(), 0.0f);
    animation->addSpriteFrame(spriteFrame(0));
    EXPECT_EQ(animation->getFrames()->count(), 1u);
    bare->release();
}

TEST_F(AnimationTest, SharedCacheHoldsNothing) {
    sg::SGAnimationCache* cache = sg::SGAnimationCache::sharedAnimationCache();
    EXPECT_EQ(sg::SGAnimationCache::sharedAnimationCache(), cache);
    EXPECT_EQ(cache->animationByName("walk"), nullptr);
    EXPECT_EQ(cache->animationByName(nullptr), nullptr);
}
