/*
 * Checks KXModelAnimation: its attributes, packing and copying, the list of object children it
 * keeps beside its general child list, its notifications, and how a duration in seconds becomes a
 * frame count. One table of expected attributes serves both to check the defaults and to tell
 * changeAll what to change. The last test goes the other way and has KXAttributeAnimation build an
 * animation from a sprite container, so that a number of frames becomes a duration.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "description/attributes/KXAttributeAnimation.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "tests/description/models/ModelChecks.h"

using namespace kxmodelchecks;

namespace {

const std::vector<AttributeRow> kAnimationRows = {
    floatRow("Speed", 1.0f),
    floatRow("Duration", 0.0f),
    boolRow("Loop", true),
};

class AnimationModelTest : public ModelTest {};

} // namespace

TEST_F(AnimationModelTest, AttributesPackAndCopies)
{
    auto animation = KXModelAnimation::create();
    EXPECT_STREQ(animation->className(), "KXModelAnimation");
    expectAttributeTable(*animation, kAnimationRows);
    EXPECT_EQ(animation->speed(), 1.0f);
    EXPECT_EQ(animation->duration(), 0.0f);
    EXPECT_TRUE(animation->loop());
    changeAll(*animation, kAnimationRows);
    auto image = KXModelObjectImage::create();
    animation->addChild(image, true);
    installKeysOf({animation.get()});
    // The loaded animation's child is compared by pointer below, so it must be this very image; it
    // is put in the store for the round trip to find it there.
    store()->addModel(image);
    auto loaded = std::static_pointer_cast<KXModelAnimation>(packRoundTrip(*animation));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->speed(), 300.0f);
    EXPECT_FALSE(loaded->loop());
    EXPECT_EQ(loaded->objects(), (std::vector<std::shared_ptr<KXModelObject>>{image}));
    expectCopies(*animation);
    auto deep = std::static_pointer_cast<KXModelAnimation>(animation->clone(true, false));
    ASSERT_EQ(deep->objects().size(), 1u);
    // A deep clone gets an image of its own, while attribute values, here the 300 set by
    // changeAll, are carried over.
    EXPECT_NE(deep->objects()[0], image);
    EXPECT_EQ(deep->duration(), 300.0f);
}

TEST_F(AnimationModelTest, ObjectListTakesEveryObjectKind)
{
    auto animation = KXModelAnimation::create();
    auto object = KXModelObject::create();
    auto image = KXModelObjectImage::create();
    animation->addChild(KXModelSprite::create(), true);
    animation->addChild(object, true);
    animation->insertChild(image, 0, true);
    // The sprite is a child but no KXModelObject, so it is left out. The list keeps the order of
    // adding: image went in at child index 0 and still comes second.
    EXPECT_EQ(animation->objects(), (std::vector<std::shared_ptr<KXModelObject>>{object, image}));
    EXPECT_EQ(animation->object(1), image);
    EXPECT_FALSE(animation->object(2));
    EXPECT_FALSE(KXModelAnimation::create()->object(0));
}

TEST_F(AnimationModelTest, RemoveAllObjectsNotifiesPerObject)
{
    auto animation = KXModelAnimation::create();
    auto first = KXModelObjectImage::create();
    auto second = KXModelObjectImage::create();
    auto sprite = KXModelSprite::create();
    animation->addChild(first, true);
    animation->addChild(sprite, true);
    animation->addChild(second, true);
    ModelEvents listener;
    animation->addListener(&listener);
    animation->removeAllObjects();
    // The sprite between the two images stays a child and raises no notification, hence 2 and not
    // 3.
    EXPECT_EQ(listener.childChanges, 2);
    EXPECT_TRUE(animation->objects().empty());
    EXPECT_EQ(animation->children(), (KXModel::List{sprite}));
    EXPECT_FALSE(first->parent());
    animation->removeListener(&listener);
}

TEST_F(AnimationModelTest, SettersNotifyOnChangeAndFrameCountSaturates)
{
    auto animation = KXModelAnimation::create();
    ModelEvents listener;
    animation->addListener(&listener);
    // Both values equal the defaults, so nothing may be reported.
    animation->setLoop(true);
    animation->setDuration(0.0f);
    EXPECT_EQ(listener.attributeChanges, 0);
    animation->setLoop(false);
    animation->setDuration(0.5f);
    EXPECT_EQ(listener.attributeChanges, 2);
    animation->removeListener(&listener);
    // At 30 frames a second 0.5 gives 15. Negative and NaN durations give 0, and 1e30 stops at the
    // largest 32-bit value, as converting an out-of-range float to an integer is undefined in C++.
    const struct {
        float duration;
        std::uint32_t frames;
    } cases[] = {
        {0.5f, 15u},
        {0.0f, 0u},
        {-2.0f, 0u},
        {1e30f, std::numeric_limits<std::uint32_t>::max()},
        {std::numeric_limits<float>::quiet_NaN(), 0u},
    };
    for (const auto& c : cases) {
        animation->setDuration(c.duration);
        EXPECT_EQ(animation->frameCount(), c.frames) << c.duration;
    }
}

TEST_F(AnimationModelTest, AnimationAttributeShowsAContainerForItsFrameCount)
{
    auto owner = KXModelObject::create();
    auto* attribute = new KXAttributeAnimation("Idle", owner.get());
    auto container = KXModelSpriteContainer::create();
    for (int i = 0; i < 6; ++i) {
        container->addChild(KXModelSprite::create(), true);
    }
    container->addChild(KXModelSpriteContainer::create(), true); // not a frame
    attribute->setSpriteContainer(container);
    ASSERT_TRUE(attribute->value());
    // Six sprites at 30 frames a second give 0.2 seconds; counting the nested container would make
    // it 7/30.
    EXPECT_FLOAT_EQ(attribute->value()->duration(), 6.0f / 30.0f);
    EXPECT_TRUE(attribute->value()->loop());
    ASSERT_EQ(attribute->value()->objects().size(), 1u);
    EXPECT_EQ(attribute->value()->objects()[0]->mainAnimation(), container);
    // Showing another container replaces the image.
    attribute->setSpriteContainer(KXModelSpriteContainer::create());
    EXPECT_EQ(attribute->value()->objects().size(), 1u);
    // An empty container has no frames, so the 0.2 seconds of the first one must not linger.
    EXPECT_EQ(attribute->value()->duration(), 0.0f);
}
