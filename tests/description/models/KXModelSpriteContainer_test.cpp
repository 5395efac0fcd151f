/*
 * Checks KXModelSpriteContainer, which treats its sprite children as the frames of an animation.
 * Plain model tests cover the attributes, the sprite list, the choice of a frame from a time, and
 * an empty container. The GL test first puts frames into the shared sprite frame cache under the
 * names of the sprite models, then has getSprite() build engine sprites and looks into the action
 * attached to them. containerOf() builds containers in which a sprite's width tells which one was
 * picked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeSprite.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "engine/actions/SGRepeat.h"
#include "engine/actions/SGRepeatForever.h"
#include "engine/base/SGDictionary.h"
#include "engine/sprites/SGAnimate.h"
#include "engine/sprites/SGAnimation.h"
#include "engine/base/SGString.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteFrameCache.h"
#include "tests/description/models/ModelChecks.h"
#include "tests/engine/GLTestContext.h"
#include "tests/engine/SpriteTestTextures.h"
#include "tests/support/StdoutCapture.h"

using namespace kxmodelchecks;

namespace {

const std::vector<AttributeRow> kContainerRows = {
    floatRow("Animation Speed", 1.0f),
    floatRow("Duration", 0.0f),
    boolRow("Excluded From Atlas", false),
};

// A container of sprites whose "SourceSize" widths are 1, 2, 3... and "Size" widths 10, 20, 30...
std::shared_ptr<KXModelSpriteContainer> containerOf(int count, float speed = 1.0f)
{
    auto container = KXModelSpriteContainer::create();
    static_cast<KXAttributeFloat*>(container->attribute("Animation Speed"))->setValue(speed, true);
    // Counting from 1 keeps the first sprite's width apart from the 0 that an empty container
    // gives.
    for (int i = 1; i <= count; ++i) {
        auto sprite = KXModelSprite::create();
        static_cast<KXAttributeSize*>(sprite->attribute("SourceSize"))->setValue(sg::SGSize(float(i), 1), true);
        static_cast<KXAttributeSize*>(sprite->attribute("Size"))->setValue(sg::SGSize(float(i * 10), 1), true);
        container->addChild(sprite, true);
    }
    return container;
}

class SpriteContainerTest : public ModelTest {};

// Frames in the shared cache for sprite models, over a GL context.
class SpriteContainerGLTest : public kxtest::GLTestContext {
protected:
    void SetUp() override
    {
        KXModelController::shared()->clear();
        kxtest::GLTestContext::SetUp();
        // Made after the base SetUp, because creating a texture needs the GL context.
        texture = kxtest::makeTexture(16, 16, [](int, int) { return sg::sgColor4B{255, 0, 0, 255}; });
    }
    void TearDown() override
    {
        // The cache is shared by the whole process, so frames left in it could be found by a later
        // test under the same names.
        sg::SGSpriteFrameCache::purgeSharedSpriteFrameCache();
        KXModelController::shared()->clear();
    }
    // Caches a frame under each sprite's frame name.
    void cacheFrames(const std::vector<std::shared_ptr<KXModelSprite>>& sprites)
    {
        // The dictionary has the layout of a sprite sheet: metadata beside frames, with each frame
        // under its name. All frames use the same 8 by 8 area of the texture, which is enough
        // because no test looks at the pixels.
        sg::SGDictionary* frames = sg::SGDictionary::create();
        for (const auto& sprite : sprites) {
            sg::SGDictionary* frame = sg::SGDictionary::create();
            frame->setObject(sg::SGString::create("{{0,0},{8,8}}"), "frame");
            frames->setObject(frame, sprite->frameName());
        }
        sg::SGDictionary* metadata = sg::SGDictionary::create();
        metadata->setObject(sg::SGString::create("2"), "format");
        sg::SGDictionary* sheet = sg::SGDictionary::create();
        sheet->setObject(metadata, "metadata");
        sheet->setObject(frames, "frames");
        sg::SGSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithDictionary(sheet, texture);
    }
    sg::SGTexture2D* texture = nullptr;
};

} // namespace

TEST_F(SpriteContainerTest, AttributesPackAndCopies)
{
    auto container = containerOf(2);
    EXPECT_STREQ(container->className(), "KXModelSpriteContainer");
    auto fresh = KXModelSpriteContainer::create();
    expectAttributeTable(*fresh, kContainerRows);
    changeAll(*container, kContainerRows);
    EXPECT_EQ(container->animationSpeed(), 300.0f);
    EXPECT_EQ(container->duration(), 300.0f);
    EXPECT_TRUE(container->excludedFromAtlas());
    installKeysOf({container.get()});
    // The sprites are stored so that the loaded container can find them; the two lists are then
    // compared by pointer.
    for (const auto& sprite : container->sprites()) {
        store()->addModel(sprite);
    }
    auto loaded = std::static_pointer_cast<KXModelSpriteContainer>(packRoundTrip(*container));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->sprites(), container->sprites());
    expectCopies(*container);
    auto deep = std::static_pointer_cast<KXModelSpriteContainer>(container->clone(true, false));
    ASSERT_EQ(deep->sprites().size(), 2u);
    EXPECT_NE(deep->sprites()[0], container->sprites()[0]);
    EXPECT_EQ(deep->animationSpeed(), 300.0f);
}

TEST_F(SpriteContainerTest, SpriteListFollowsTheChildren)
{
    auto container = containerOf(2);
    auto other = KXModelSpriteContainer::create();
    auto third = KXModelSprite::create();
    container->insertChild(other, 0, true);
    // third becomes the first child but the last sprite, because sprites() follows the order of
    // adding. other raises the child count to 4 and stays out of the sprite list.
    container->insertChild(third, 0, true);
    ASSERT_EQ(container->sprites().size(), 3u);
    EXPECT_EQ(container->sprites().back(), third);
    EXPECT_EQ(container->children().size(), 4u);
    container->removeChild(third, true);
    EXPECT_EQ(container->sprites().size(), 2u);
    container->removeAllChildren(true);
    EXPECT_TRUE(container->sprites().empty());
}

TEST_F(SpriteContainerTest, FrameShownAtATime)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The frame is time x 30 x speed, cut to a whole number, modulo the 3 sprites. So 1/30 gives
    // frame 1 and width 2, 0.05 at speed 2 gives frame 3, which wraps to width 1, and 2/30 plus a
    // little is cut to frame 2 and width 3.
    const struct {
        float speed;
        float time;
        float sourceWidth;
    } cases[] = {
        {1.0f, 0.0f, 1.0f},        {1.0f, 1.0f / 30.0f, 2.0f}, {1.0f, 0.1f, 1.0f},  // frame 3 modulo 3
        {2.0f, 0.05f, 1.0f},       {1.0f, -5.0f, 1.0f},        {1.0f, 1e30f, 1.0f}, // huge: saturates
        {1.0f, inf, 1.0f},         {1.0f, nan, 1.0f},          {0.0f, 0.5f, 1.0f},
        {-1.0f, -1.0f / 30.0f, 1.0f}, {nan, 0.5f, 1.0f},      {1.0f, 2.0f / 30.0f + 0.001f, 3.0f},
    };
    for (const auto& c : cases) {
        auto container = containerOf(3, c.speed);
        // Negative, infinite and NaN input ends at the first sprite. A negative speed and a
        // negative time do not cancel out: their product would be frame 1 with width 2, but width
        // 1 is expected.
        EXPECT_EQ(container->sourceSizeAt(c.time).width, c.sourceWidth) << c.speed << " " << c.time;
        EXPECT_EQ(container->sizeAt(c.time).width, c.sourceWidth * 10) << c.speed << " " << c.time;
    }
}

TEST_F(SpriteContainerTest, EmptyContainerGivesNothingAndLogs)
{
    auto container = KXModelSpriteContainer::create();
    EXPECT_EQ(container->sizeAt(1.0f).width, 0.0f);
    EXPECT_EQ(container->sourceSizeAt(1.0f).height, 0.0f);
    EXPECT_EQ(container->textureAt(0), nullptr);
    // The capture starts here, so only the two calls that follow are checked for their messages.
    kxtest::StdoutCapture capture;
    EXPECT_EQ(container->getSprite(true, 1.0f), nullptr);
    EXPECT_EQ(container->getSpriteFrame(3), nullptr);
    const std::string out = capture.finish();
    EXPECT_NE(out.find("[DARidevi] - KXBaseModelSpriteContainer::getSprite - no sprites are contained\n"),
              std::string::npos);
    EXPECT_NE(out.find("[DARidevi] - KXBaseModelSpriteContainer::getSpriteFrame - no sprites are contained\n"),
              std::string::npos);
    // Three sprites without files: an index past the count gives no texture.
    EXPECT_EQ(containerOf(3)->textureAt(7), nullptr);
}

TEST_F(SpriteContainerTest, ExcludedFromAtlasNotifiesOnChangeAndFollowsTheSpriteAttribute)
{
    auto container = KXModelSpriteContainer::create();
    ModelEvents listener;
    container->addListener(&listener);
    container->setExcludedFromAtlas(true);
    container->setExcludedFromAtlas(true);
    EXPECT_EQ(listener.attributeChanges, 1);
    container->setExcludedFromAtlas(false);
    EXPECT_EQ(listener.attributeChanges, 2);
    container->removeListener(&listener);

    auto owner = KXModelSprite::create();
    // The attribute lives on the stack and the owner outlives it, so it has to be removed from the
    // owner at the end of the test.
    KXAttributeSprite picture("Picture", owner.get());
    picture.setExcludedFromAtlas(true);
    // The flag was set while the attribute had no container, and handing one over must pass it on.
    // Later changes go through to the container as well.
    picture.setSpriteContainer(container, true);
    EXPECT_TRUE(container->excludedFromAtlas());
    picture.setExcludedFromAtlas(false);
    EXPECT_FALSE(container->excludedFromAtlas());
    owner->removeAttribute(&picture);
}

TEST_F(SpriteContainerGLTest, SpritesAndTheirFrameAnimation)
{
    if (!context) {
        return;
    }
    auto one = containerOf(1);
    auto two = containerOf(2);
    auto gap = containerOf(3);
    auto lone = containerOf(2);
    cacheFrames(one->sprites());
    cacheFrames(two->sprites());
    // gap lacks the frame of its middle sprite and lone that of its second, so getSprite() has to
    // work with what is left.
    cacheFrames({gap->sprites()[0], gap->sprites()[2]});
    cacheFrames({lone->sprites()[0]});

    // Index 7 is past the end and gives the last sprite's frame. The check after it rules out that
    // both sides were equal by being null.
    EXPECT_EQ(two->getSpriteFrame(7), two->sprites()[1]->spriteFrame());
    EXPECT_NE(two->getSpriteFrame(7), nullptr);

    // The delay per frame is 1 / (30 x factor): factor 1 gives 1/30 and 0.2 gives 1/6. An
    // animation needs at least two frames and a finite factor above 0; otherwise the sprite is
    // still returned, but without an action.
    const struct {
        const char* what;
        std::shared_ptr<KXModelSpriteContainer> container;
        bool loop;
        float factor;
        int frames; // 0: no action
        float delay;
    } cases[] = {
        {"single sprite", one, true, 1.0f, 0, 0.0f},
        {"two sprites looping", two, true, 1.0f, 2, 1.0f / 30.0f},
        {"two sprites once, slowed", two, false, 0.2f, 2, 1.0f / 6.0f},
        {"a frameless middle sprite is skipped", gap, true, 1.0f, 2, 1.0f / 30.0f},
        {"one frame left", lone, true, 1.0f, 0, 0.0f},
        {"factor 0", two, true, 0.0f, 0, 0.0f},
        {"negative factor", two, true, -1.0f, 0, 0.0f},
        {"NaN factor", two, true, std::numeric_limits<float>::quiet_NaN(), 0, 0.0f},
        {"infinite factor", two, true, std::numeric_limits<float>::infinity(), 0, 0.0f},
    };
    for (const auto& c : cases) {
        sg::SGSprite* sprite = c.container->getSprite(c.loop, c.factor);
        ASSERT_NE(sprite, nullptr) << c.what;
        EXPECT_EQ(sprite->getAnchorPoint().x, 0.5f) << c.what;
        sg::SGAction* action = sprite->getActionByTag(KXBaseModelSpriteContainer::kAnimationActionTag);
        if (c.frames == 0) {
            EXPECT_EQ(action, nullptr) << c.what;
        } else {
            ASSERT_NE(action, nullptr) << c.what;
            sg::SGAnimate* animate = nullptr;
            // Looping wraps the animation in a repeat without end, a single run in a counted one;
            // either way the inner action is the animation itself.
            if (c.loop) {
                auto* repeat = dynamic_cast<sg::SGRepeatForever*>(action);
                ASSERT_NE(repeat, nullptr) << c.what;
                animate = dynamic_cast<sg::SGAnimate*>(repeat->getInnerAction());
            } else {
                auto* repeat = dynamic_cast<sg::SGRepeat*>(action);
                ASSERT_NE(repeat, nullptr) << c.what;
                animate = dynamic_cast<sg::SGAnimate*>(repeat->getInnerAction());
            }
            ASSERT_NE(animate, nullptr) << c.what;
            // Each frame takes one delay unit, so the total equals the number of frames used.
            EXPECT_EQ(animate->getAnimation()->getTotalDelayUnits(), float(c.frames)) << c.what;
            EXPECT_FLOAT_EQ(animate->getAnimation()->getDelayPerUnit(), c.delay) << c.what;
        }
        sprite->release();
    }
    // The first sprite without a frame: nothing, logged.
    kxtest::StdoutCapture capture;
    // No frames were cached for this container, so its first sprite has none either. That makes
    // getSprite() return null, unlike a frame missing further on.
    auto frameless = containerOf(2);
    EXPECT_EQ(frameless->getSprite(true, 1.0f), nullptr);
    EXPECT_NE(capture.finish().find("a sprite model does not contain a sprite"), std::string::npos);
}
