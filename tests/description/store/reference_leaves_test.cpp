/*
 * Tests the concrete reference attributes for sounds, shapes, objects, assets, animations and
 * sprites, each attached to a StoreThing owner. They differ in three ways that the tests pin down:
 * which models they accept when an id is unpacked, whether cloning the owner clones or shares the
 * target, and whether adding or removing the owner carries the target into or out of the store.
 * Ids are resolved through the shared controller, so a model must be registered before a map
 * naming it is unpacked.
 */
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeAsset.h"
#include "description/attributes/KXAttributeObject.h"
#include "description/attributes/KXAttributeObjectAsset.h"
#include "description/attributes/KXAttributeShape.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/models/assets/KXModelAsset.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/shapes/KXModelCircle.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/KXModelController.h"
#include "tests/description/store/StoreTestKeys.h"
#include "tests/description/store/StoreTestModels.h"

namespace {

class ReferenceLeavesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = KXModelController::shared();
        store->clear();
        installStoreTestKeys();
    }
    void TearDown() override { store->clear(); }

    static ReadBackMap valueMap(std::uint32_t id)
    {
        // The zone is static so that memory taken from it stays valid after the function returns.
        // It is shared by all calls and is not released between tests.
        static msgpack::zone zone;
        KXMessagePackMap written(zone);
        written.put("value", id);
        return readBack(written);
    }

    KXModelController* store = nullptr;
};

TEST_F(ReferenceLeavesTest, EachLeafTakesOnlyItsFamily)
{
    auto owner = StoreThing::create();
    // The attributes are created with their owner and not deleted by the tests. Other tests here
    // find them again on a clone of the owner by the name given in the constructor.
    auto* sound = new KXAttributeSound("Sound", owner.get());
    auto* shape = new KXAttributeShape("Shape", owner.get());
    auto* object = new KXAttributeObject("Object", owner.get());
    auto* asset = new KXAttributeAsset("Asset", owner.get());
    auto* objectAsset = new KXAttributeObjectAsset("Object Asset", owner.get());
    EXPECT_STREQ(sound->className(), "KXAttributeSound");
    EXPECT_STREQ(shape->className(), "KXAttributeShape");
    EXPECT_NE(shape->typeId(), sound->typeId());

    auto soundModel = KXModelSound::create();
    auto circle = KXModelCircle::create();
    store->addModel(soundModel);
    store->addModel(circle);

    // The same sound id is offered to all five attributes. Four of them find a registered model of
    // the wrong family and stay empty.
    ReadBackMap toSound = valueMap(soundModel->id());
    sound->unpackConnections(toSound.map);
    shape->unpackConnections(toSound.map);
    object->unpackConnections(toSound.map);
    asset->unpackConnections(toSound.map);
    objectAsset->unpackConnections(toSound.map);
    EXPECT_EQ(sound->value(), soundModel);
    EXPECT_FALSE(shape->value());
    EXPECT_FALSE(object->value() || asset->value() || objectAsset->value());

    // A polygon reference accepts a circle.
    ReadBackMap toCircle = valueMap(circle->id());
    shape->unpackConnections(toCircle.map);
    EXPECT_EQ(shape->value(), circle);
    // A circle is no sound, so the attribute gives up the sound it held instead of keeping it, and
    // the sound model's reference list becomes empty.
    sound->unpackConnections(toCircle.map);
    EXPECT_FALSE(sound->value());
    EXPECT_TRUE(soundModel->references().empty());
}

TEST_F(ReferenceLeavesTest, CopiesCloneShapesAndShareSounds)
{
    auto owner = StoreThing::create();
    auto* sound = new KXAttributeSound("Sound", owner.get());
    auto* shape = new KXAttributeShape("Shape", owner.get());
    auto polygon = KXModelPolygon::create();
    // One point is enough to show later that the clone has copied the shape's contents: the copy
    // must have a count of 1 and a y of 2.
    polygon->addPoint(sg::SGPoint(1, 2), true);
    auto soundModel = KXModelSound::create();
    sound->setValue(soundModel, true);
    shape->setValue(polygon, true);
    store->addModel(owner);
    // Registering the owner registers its shape model, not its sound.
    EXPECT_EQ(store->getModel(polygon->id()), polygon);
    EXPECT_FALSE(store->getModel(soundModel->id()));

    KXModel::Pointer copy = owner->clone(false, false);
    auto* copiedShape = static_cast<KXAttributeShape*>(copy->attribute("Shape"));
    auto* copiedSound = static_cast<KXAttributeSound*>(copy->attribute("Sound"));
    ASSERT_TRUE(copiedShape->value());
    EXPECT_NE(copiedShape->value(), polygon);
    ASSERT_EQ(copiedShape->value()->pointCount(), 1);
    EXPECT_EQ(copiedShape->value()->point(0).y, 2.0f);
    // The test never adds the cloned shape itself; cloning the owner has put it in the store.
    EXPECT_EQ(store->getModel(copiedShape->value()->id()), copiedShape->value());
    // The copy points to its own clone, so the polygon still has one reference. The shared sound
    // has two, one from each owner.
    EXPECT_EQ(polygon->references().size(), 1u);
    EXPECT_EQ(copiedSound->value(), soundModel);
    EXPECT_EQ(soundModel->references().size(), 2u);

    // Removing the owner removes its shape even while the copy's attribute still shows the clone.
    auto other = StoreThing::create();
    auto* sharing = new KXAttributeShape("Shape", other.get());
    sharing->setValue(polygon, true);
    store->addModel(other);
    // The other thing is registered and still refers to the polygon at this point. A remaining
    // reference therefore does not keep a shape in the store once an owner holding it is removed.
    store->removeModel(owner);
    EXPECT_FALSE(store->getModel(polygon->id()));
}

TEST_F(ReferenceLeavesTest, SpriteTakesExactlyAContainerAndKeepsItWhenNoneIsNamed)
{
    auto owner = StoreThing::create();
    auto* sprite = new KXAttributeSprite("Sprite", owner.get());
    auto* animation = new KXAttributeAnimation("Animation", owner.get());
    auto container = KXModelSpriteContainer::create();
    auto animationModel = KXModelAnimation::create();
    auto notContainer = KXModelSound::create();
    store->addModel(container);
    store->addModel(animationModel);
    store->addModel(notContainer);

    ReadBackMap toContainer = valueMap(container->id());
    sprite->unpackConnections(toContainer.map);
    EXPECT_EQ(sprite->spriteContainer(), container);
    ReadBackMap toSound = valueMap(notContainer->id());
    // Unlike the sound attribute, which empties itself on a model of the wrong family, the sprite
    // attribute ignores the id and keeps its container.
    sprite->unpackConnections(toSound.map);
    EXPECT_EQ(sprite->spriteContainer(), container);

    ReadBackMap toAnimation = valueMap(animationModel->id());
    animation->unpackConnections(toAnimation.map);
    EXPECT_EQ(animation->value(), animationModel);
    // The map carried nothing but the id, so looping is on without being named.
    EXPECT_TRUE(animation->loop());

    // A connections map without "value" clears the animation but keeps the container.
    msgpack::zone zone;
    ReadBackMap none = readBack(KXMessagePackMap(zone));
    animation->unpackConnections(none.map);
    sprite->unpackConnections(none.map);
    EXPECT_FALSE(animation->value());
    EXPECT_EQ(sprite->spriteContainer(), container);
    // Of three unpackings only the first named a container. The later two neither dropped that
    // reference nor added another.
    EXPECT_EQ(container->references().size(), 1u);
}

TEST_F(ReferenceLeavesTest, RegistrationFollowsAnimationAndSpriteReferences)
{
    auto owner = StoreThing::create();
    auto* sprite = new KXAttributeSprite("Sprite", owner.get());
    auto* animation = new KXAttributeAnimation("Animation", owner.get());
    auto container = KXModelSpriteContainer::create();
    auto animationModel = KXModelAnimation::create();
    sprite->setSpriteContainer(container, true);
    animation->setValue(animationModel, true);

    // Only the owner is added; both targets must reach the store through its attributes.
    store->addModel(owner);
    EXPECT_EQ(store->getModel(container->id()), container);
    EXPECT_EQ(store->getModel(animationModel->id()), animationModel);

    // A copy of the owner refers to a registered clone of the animation and to the same container.
    KXModel::Pointer copy = owner->clone(false, false);
    // The cast is unchecked, so the name passed to attribute() must belong to an attribute of
    // exactly this type.
    auto* copiedAnimation = static_cast<KXAttributeAnimation*>(copy->attribute("Animation"));
    ASSERT_TRUE(copiedAnimation->value());
    EXPECT_NE(copiedAnimation->value(), animationModel);
    EXPECT_EQ(store->getModel(copiedAnimation->value()->id()), copiedAnimation->value());
    EXPECT_EQ(static_cast<KXAttributeSprite*>(copy->attribute("Sprite"))->spriteContainer(), container);

    // Removing the owner takes its animation out of the store but leaves the container. The
    // owner's copy still uses that same container, whereas it has its own clone of the animation.
    store->removeModel(owner);
    EXPECT_FALSE(store->getModel(animationModel->id()));
    EXPECT_EQ(store->getModel(container->id()), container);
}

TEST_F(ReferenceLeavesTest, SpriteContainerBuildsOneRegisteredAnimation)
{
    auto owner = StoreThing::create();
    auto* animation = new KXAttributeAnimation("Animation", owner.get());
    auto container = KXModelSpriteContainer::create("Walk");
    // The number of sprites does not matter to the result: twelve sprites still give one image
    // child, because the image stands for the whole container.
    for (int i = 0; i < 12; ++i) {
        container->addChild(KXModelSprite::create(), true);
    }
    RecordingListener listener;
    owner->addListener(&listener);

    // With no animation set yet, this call creates one, gives it an image named after the
    // container, and registers both.
    animation->setSpriteContainer(container);
    auto built = animation->value();
    ASSERT_TRUE(built);
    EXPECT_EQ(store->getModel(built->id()), built);
    EXPECT_EQ(animation->spriteContainer(), container);
    ASSERT_EQ(built->children().size(), 1u);
    auto image = built->children().front();
    EXPECT_TRUE(image->isKindOf(KXModelObjectImage::staticType()));
    EXPECT_EQ(image->name(), "Walk");
    EXPECT_EQ(store->getModel(image->id()), image);
    // Creating the animation and filling it count as one change for listeners, not one for each
    // step.
    EXPECT_EQ(listener.attributeChanges, 1);

    // Again with no container: the same animation, emptied.
    animation->setSpriteContainer(nullptr);
    // The animation is reused, so other holders of the pointer see it emptied instead of being
    // left with a stale one. The call still counts as a second change.
    EXPECT_EQ(animation->value(), built);
    EXPECT_TRUE(built->children().empty());
    EXPECT_FALSE(animation->spriteContainer());
    EXPECT_EQ(listener.attributeChanges, 2);
    owner->removeListener(&listener);
}

} // namespace
