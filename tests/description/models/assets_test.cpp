/*
 * Checks the asset models, from a fresh object through change events, packing, cloning and their
 * collision shapes, to a whole description that is written and loaded back. A table of expected
 * attribute rows drives the general test, and the tests after it cover single behaviours such as
 * whole-number rewards or fitted rectangles. The tests reach one store through
 * KXModelController::shared(), where references are looked up by id. Order matters where data is
 * packed: the keys are installed first, and models must exist before the connections that name
 * them are read.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeSize.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/components/KXModelComponentDamage.h"
#include "description/models/components/KXModelComponentIsoJump.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/shapes/KXModelCircle.h"
#include "tests/description/models/ModelChecks.h"

using namespace kxmodelchecks;

namespace {

// One class under test: the name it is created by and must report, the display name a fresh object
// has, and the attributes it should start with. The display name is empty for the plain asset and
// the character.
struct AssetCase {
    const char* className;
    const char* displayName;
    std::vector<TextRow> rows;
};

// These helpers spell out the expected text of an untouched attribute, which depends on its kind:
// an unset reference reads "none", a point "0,0" and a choice an empty string. Numbers and flags
// take a second argument for the cases that start with another value.
TextRow animation(const char* name) { return {name, "KXAttributeAnimation", "none", 0}; }
TextRow sound(const char* name) { return {name, "KXAttributeSound", "none", 0}; }
TextRow number(const char* name, const char* value = "0") { return {name, "KXAttributeFloat", value, 0}; }
TextRow flag(const char* name, const char* value = "false") { return {name, "KXAttributeBool", value, 0}; }
TextRow choice(const char* name) { return {name, "KXAttributeStringList", "", 0}; }
TextRow point(const char* name) { return {name, "KXAttributePoint", "0,0", 0}; }

// Shared by the four asset rows below, because the subclasses have the collision shape as well as
// their own attributes.
const TextRow kShape = {"Collision Shape", "KXAttributeShape", "none", 0};

const std::vector<AssetCase>& assetCases()
{
    // Built on the first call and kept, so the returned reference stays valid for the loops that
    // use it. Two defaults stand out: "Cast Shadow" starts as true, and "Ground Threshold" reads
    // "empty" where the other numbers read "0".
    static const std::vector<AssetCase> cases = {
        {"KXModelAsset", "", {kShape}},
        {"KXModelAssetCharacter", "",
         {kShape, animation("Default Animation"), animation("Shooting Animation"), animation("Bullet Animation"),
          animation("Jump Animation"), animation("Move Animation"), animation("Defeated Animation"),
          sound("Jump Sound"), sound("Shoot Sound"), sound("Defeated Sound"), sound("Ground Collision"),
          flag("Cast Shadow", "true"), flag("Auto Tilt"), number("Game Over Delay"), number("Camera Shake"),
          number("Camera Flash"), number("Fall Attribute"), choice("Purchase Method"), choice("Ad Network"),
          {"Web Link", "KXAttributeString", "", 0}, number("Price")}},
        {"KXModelAssetObstacle", "Obstacle",
         {kShape, animation("Idle Animation"), animation("Defeated Animation"), sound("Idle Sound"),
          sound("Death Sound"), sound("WakeUp Sound")}},
        {"KXModelAssetPowerup", "Powerup",
         {kShape, animation("Idle Animation"), choice("Powerup Type"), animation("Start Animation"),
          choice("Animation Placement"), choice("Animation Behaviour"), sound("Idle Sound"), sound("Start Sound"),
          sound("End Sound"), number("Reward Coins"), flag("Show coin reward"), number("Reward Points"),
          flag("Show points reward"), number("Duration"), number("Appearance Chance"), number("Camera Shake"),
          number("Camera Flash"), point("Max Speed"), point("Gravity"), point("Jump Force"),
          number("Jump Counter"), number("Jump Timeout"), number("Ground Threshold", "empty"),
          flag("Jump From Ground"), number("Right Lean Force"), number("Left Lean Force"),
          number("Game Speed Min"), number("Game Speed Max"), number("Speed Increase"), number("Friction"),
          number("Time Warp"), number("Velocity Drag"), number("Rotation Drag"), point("Bounce Force"),
          number("Bounce"), number("Score Multiplier"), point("Air Drag"), number("Platform Friction"),
          number("Game Direction"), flag("Fixed Rotation")}},
    };
    return cases;
}

template <class A>
A* attributeNamed(const KXModel& model, const char* name)
{
    // Gives null when the attribute is of a class other than A. Callers dereference the result
    // directly, so the name and the type given must match the model.
    return dynamic_cast<A*>(model.attribute(name));
}

// Points every reference attribute at a new registered model of its kind.
void linkEveryReference(KXModel& model)
{
    KXModelController* store = KXModelController::shared();
    for (KXBaseAttribute* attribute : model.attributes()) {
        // The three reference kinds are told apart by dynamic_cast, and an attribute that matches
        // none of them keeps its value. That lets this run after the value attributes were changed
        // without undoing those changes.
        if (auto* a = dynamic_cast<KXAttributeAnimation*>(attribute)) {
            a->setValue(store->createModel<KXModelAnimation>(), true);
        } else if (auto* s = dynamic_cast<KXAttributeSound*>(attribute)) {
            s->setValue(store->createModel<KXModelSound>(), true);
        } else if (auto* p = dynamic_cast<KXAttributeShape*>(attribute)) {
            // A circle can stand here because it is also a polygon, the type in which
            // collisionShape() hands the shape back.
            p->setValue(store->createModel<KXModelCircle>(), true);
        }
    }
}

// The value attributes' texts and the shared (sound) references; animations and shapes are cloned
// by a copy.
std::vector<std::string> copiedTexts(const KXModel& model)
{
    std::vector<std::string> texts;
    for (const KXBaseAttribute* attribute : model.attributes()) {
        // The filter names what to leave out, so an attribute of a new kind is compared unless it
        // is added here. Animations and shapes would differ between a model and its copy, since
        // the copy refers to clones.
        if (dynamic_cast<const KXAttributeAnimation*>(attribute) == nullptr &&
            dynamic_cast<const KXAttributeShape*>(attribute) == nullptr) {
            texts.push_back(attribute->name() + "=" + valueText(attribute));
        }
    }
    return texts;
}

// Builds the smallest container with a known size: one sprite with its "Size" set. The obstacle
// test needs this to predict the rectangle fitted around the image.
std::shared_ptr<KXModelSpriteContainer> containerOfSize(float width, float height)
{
    const auto container = KXModelSpriteContainer::create();
    const auto sprite = KXModelSprite::create();
    attributeNamed<KXAttributeSize>(*sprite, "Size")->setValue(sg::SGSize(width, height), true);
    container->addChild(sprite, true);
    return container;
}

} // namespace

// Takes each class through the same stages on one object: defaults, change events, references, a
// pack round trip, then a deep and a shallow clone. The order matters, as each stage works on the
// values left by the one before.
TEST(Assets, EveryClassLoadsNotifiesPacksAndCopies)
{
    KXModelController* store = KXModelController::shared();
    for (const AssetCase& c : assetCases()) {
        // Adds the class name to failures inside the loop, where the line alone would not tell
        // which case failed. A failed ASSERT leaves the whole test, so later classes are then not
        // tried.
        SCOPED_TRACE(c.className);
        const std::shared_ptr<KXModel> model = store->createModel(c.className);
        ASSERT_TRUE(model);
        EXPECT_STREQ(model->className(), c.className);
        EXPECT_EQ(model->name(), c.displayName);
        EXPECT_TRUE(model->isKindOf(KXModelAsset::staticType()));
        EXPECT_TRUE(model->isKindOf(KXModelCompound::staticType()));
        EXPECT_FALSE(model->isKindOf(KXModelComponent::staticType()));
        // Must come before the notification check, which moves the values off their defaults.
        expectRows(*model, c.rows);

        expectEveryChangeNotifies(*model);
        linkEveryReference(*model);
        const std::shared_ptr<KXModelComponentDamage> damage = KXModelComponentDamage::create();
        model->addChild(damage, true);
        store->addModel(model);
        // Taken after the values, references and child are in place, so it describes the full
        // state. It is the yardstick for the object read back, and later for proving that work on
        // a copy leaves the original alone.
        const std::vector<std::string> changed = valueTexts(*model);

        const std::shared_ptr<KXModel> read = packRoundTrip(*model);
        ASSERT_TRUE(read);
        EXPECT_EQ(valueTexts(*read), changed);
        ASSERT_EQ(read->children().size(), 1u);
        // Compares pointers: the object read back must hold the very same damage component, not an
        // equal one, because a child is restored as a link to an existing model.
        EXPECT_EQ(read->children()[0], damage);

        for (bool deep : {true, false}) {
            const auto copy = std::static_pointer_cast<KXModelAsset>(model->clone(deep, false));
            EXPECT_STREQ(copy->className(), c.className);
            EXPECT_NE(copy->id(), model->id());
            EXPECT_EQ(copiedTexts(*copy), copiedTexts(*model));
            ASSERT_EQ(copy->components().size(), 1u);
            // A deep clone must have a component of its own, while a shallow one shares the
            // original's. With deep true the comparison has to be false, with deep false it has to
            // be true.
            EXPECT_EQ(copy->components()[0] == damage, !deep);
            EXPECT_STREQ(copy->components()[0]->className(), "KXModelComponentDamage");
            ASSERT_TRUE(copy->collisionShape());
            // The shape is cloned in both modes, so even a shallow copy can have its outline
            // changed without altering the original asset.
            EXPECT_NE(copy->collisionShape(), std::static_pointer_cast<KXModelAsset>(model)->collisionShape());
            expectEveryChangeNotifies(*copy);
            // Checked after the copy's attributes were changed: if the two shared any attribute
            // state, the original's texts would now differ from the snapshot.
            EXPECT_EQ(valueTexts(*model), changed);
        }
        store->removeModel(model);
    }
}

// Feeds hand-made connection data to an asset. An id that leads to a circle is accepted, while an
// id of another kind of model, or no id, must clear the reference and not leave the earlier one
// standing.
TEST(Assets, CollisionShapeResolvesPolygonsAndCirclesOnly)
{
    KXModelController* store = KXModelController::shared();
    const auto asset = store->createModel<KXModelAsset>();
    const auto circle = store->createModel<KXModelCircle>();
    const auto sprite = store->createModel<KXModelSprite>();
    installKeysOf(*asset);
    // The table is copied, extended and set again, so the keys just installed for the asset stay
    // usable beside the one needed for the inner map.
    KXKeyTable keys = KXMessagePackKeys::keys();
    keys.emplace("value", 900);
    KXMessagePackKeys::setKeys(keys);
    // Packs the nested form in which a reference is stored: the attribute's name leads to an inner
    // map, whose "value" holds the id of the model referred to.
    auto naming = [&](std::uint32_t id) {
        return packed([&](KXMessagePackMap& map) {
            KXMessagePackMap inner(map.zone());
            inner.put("value", static_cast<unsigned>(id));
            map.put("Collision Shape", inner);
        });
    };
    asset->unpackConnections(naming(circle->id()).map);
    EXPECT_EQ(asset->collisionShape(), circle);
    // The sprite is registered, so its id can be found. It is refused for its type, and the circle
    // set just before must be gone.
    asset->unpackConnections(naming(sprite->id()).map);
    EXPECT_FALSE(asset->collisionShape());
    // Puts the circle back, so that the empty inner map below has a reference to clear. Without
    // this step the next check would pass even if nothing happened.
    asset->unpackConnections(naming(circle->id()).map);
    const ReadMap without =
        packed([&](KXMessagePackMap& map) { map.put("Collision Shape", KXMessagePackMap(map.zone())); });
    asset->unpackConnections(without.map);
    EXPECT_FALSE(asset->collisionShape());
    // Letting go of a shape must work from both ends: once the asset no longer points at the
    // circle, the circle must not list a referrer either.
    EXPECT_TRUE(circle->references().empty());
}

// The first rectangle creates and registers a polygon, and later ones append four points to that
// same polygon. Listeners therefore hear one change of the attribute, since the second call leaves
// the reference as it was.
TEST(Assets, CollisionRectanglesGrowOnePolygon)
{
    KXModelController* store = KXModelController::shared();
    const auto asset = KXModelAsset::create();
    ModelEvents heard;
    asset->addListener(&heard);
    asset->setCollisionRectangle(sg::SGSize(40.0f, 20.0f), sg::SGPoint(5.0f, -5.0f));
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0], asset->attribute("Collision Shape"));
    const std::shared_ptr<KXModelPolygon> shape = asset->collisionShape();
    ASSERT_TRUE(shape);
    EXPECT_EQ(store->getModel(shape->id()), shape);
    asset->setCollisionRectangle(sg::SGSize(0.0f, 50.0f), sg::SGPoint());
    EXPECT_EQ(asset->collisionShape(), shape);
    EXPECT_EQ(heard.heard.size(), 1u);
    ASSERT_EQ(shape->pointCount(), 8);
    // The offset is subtracted from the corners. For 40 x 20 at (5, -5) the first corner is -20 -
    // 5 = -25 across and -10 + 5 = -5 down, and the opposite side lies at 20 - 5 = 15.
    EXPECT_EQ(shape->point(0).x, -25.0f);
    EXPECT_EQ(shape->point(0).y, -5.0f);
    EXPECT_EQ(shape->point(2).x, 15.0f);
    // Points 4 to 7 belong to the second rectangle, so index 6 is its third corner, at half of 120
    // and half of 80.
    EXPECT_EQ(shape->point(6).x, 60.0f); // 120 x 80 in place of a size with a zero side
    EXPECT_EQ(shape->point(6).y, 40.0f);
    // The listener is a local declared after the asset and is destroyed before it, so it is taken
    // off while it still exists.
    asset->removeListener(&heard);

    // A copy of an asset whose shape is registered refers to another registered polygon.
    const auto copy = std::static_pointer_cast<KXModelAsset>(asset->clone(true, false));
    ASSERT_TRUE(copy->collisionShape());
    EXPECT_NE(copy->collisionShape(), shape);
    EXPECT_EQ(copy->collisionShape()->points().size(), 8u);
    EXPECT_EQ(store->getModel(copy->collisionShape()->id()), copy->collisionShape());
}

// Walks one asset from no shape, through an empty polygon and one with two points, to a triangle,
// the first that counts as valid. The polygon is changed after it was linked, so the answer must
// come from its current points.
TEST(Assets, ValidCollisionShapes)
{
    const auto asset = KXModelAsset::create();
    auto shape = asset->attribute("Collision Shape");
    auto* reference = dynamic_cast<KXAttributeShape*>(shape);
    EXPECT_FALSE(asset->hasValidCollisionShape(1.0f, 1.0f));
    const auto polygon = KXModelPolygon::create();
    reference->setValue(polygon, true);
    EXPECT_FALSE(asset->hasValidCollisionShape(1.0f, 1.0f));
    polygon->addPoint(sg::SGPoint(0.0f, 0.0f), true);
    polygon->addPoint(sg::SGPoint(10.0f, 0.0f), true);
    EXPECT_FALSE(asset->hasValidCollisionShape(1.0f, 1.0f));
    polygon->addPoint(sg::SGPoint(10.0f, 10.0f), true);
    EXPECT_TRUE(asset->hasValidCollisionShape(1.0f, 1.0f));
    // The same triangle that passes with 1 and 1 fails here, so the result depends on the
    // arguments as well as on the number of points.
    EXPECT_FALSE(asset->hasValidCollisionShape(0.04f, 0.04f));
    const auto circle = KXModelCircle::create();
    circle->addPoint(sg::SGPoint(), true);
    circle->addPoint(sg::SGPoint(3.0f, 0.0f), true);
    reference->setValue(circle, true);
    // Two points are enough for a circle, although a plain polygon with two was refused above.
    EXPECT_TRUE(asset->hasValidCollisionShape(1.0f, 1.0f));
}

// The price is a float attribute but is charged as an int: the fraction is cut off, negatives
// become 0 and large values stop at the int limit.
TEST(Assets, ChargedPriceIsWholeAndNeverNegative)
{
    const auto character = KXModelAssetCharacter::create();
    const struct {
        // 2.9 gives 2, not 3, so there is no rounding. 3e10 is beyond the range of int, where a
        // bare cast from float is undefined in C++, so the limit has to be applied before the
        // conversion.
        float price;
        int charged;
    } cases[] = {{50.0f, 50}, {2.9f, 2}, {0.0f, 0}, {-5.0f, 0}, {-0.5f, 0}, {3e10f, INT_MAX}, {-3e10f, 0}};
    for (const auto& c : cases) {
        attributeNamed<KXAttributeFloat>(*character, "Price")->setValue(c.price, true);
        EXPECT_EQ(character->chargedPrice(), c.charged) << c.price;
    }
    EXPECT_TRUE(character->castShadow());
    EXPECT_FALSE(character->autoTilt());
}

TEST(Assets, GameOverDelayOfTheSelectedCharacter)
{
    KXModelController* store = KXModelController::shared();
    // Holds only while the store has no character, so this must run before the two below are
    // created. With nothing to select, the delay falls back to 1.
    EXPECT_EQ(selectedCharacterGameOverDelay(0), 1.0f);
    const auto first = store->createModel<KXModelAssetCharacter>();
    const auto second = store->createModel<KXModelAssetCharacter>();
    attributeNamed<KXAttributeFloat>(*first, "Game Over Delay")->setValue(2.0f, true);
    attributeNamed<KXAttributeFloat>(*first, "Camera Flash")->setValue(3.0f, true);
    attributeNamed<KXAttributeFloat>(*second, "Game Over Delay")->setValue(5.0f, true);
    // The first character has a delay of 2 and a camera flash of 3, and the longer one wins: the
    // result is 3, not the sum 5. The second has no flash set, so its delay of 5 stands.
    EXPECT_EQ(selectedCharacterGameOverDelay(0), 3.0f);
    EXPECT_EQ(selectedCharacterGameOverDelay(1), 5.0f);
    // With two characters the valid indexes are 0 and 1. An index past the end or below zero gives
    // the same fallback as an empty store.
    EXPECT_EQ(selectedCharacterGameOverDelay(2), 1.0f);
    EXPECT_EQ(selectedCharacterGameOverDelay(-1), 1.0f);
}

// Setting an idle image does two things: it makes a registered animation around the container and
// fits a collision rectangle to the image. Setting an animation directly only swaps the reference.
TEST(Assets, ObstacleIdleImageAndShape)
{
    KXModelController* store = KXModelController::shared();
    const auto bare = KXModelAssetObstacle::create();
    // Without a container the obstacle still gets a shape, a 10 x 10 square from -5 to 5, but no
    // idle animation.
    bare->setIdleSpriteContainer(nullptr);
    ASSERT_TRUE(bare->collisionShape());
    EXPECT_EQ(bare->collisionShape()->pointCount(), 4);
    EXPECT_EQ(bare->collisionShape()->point(0).x, -5.0f);
    EXPECT_EQ(bare->collisionShape()->point(2).y, 5.0f);
    EXPECT_FALSE(bare->idleAnimation());

    const auto obstacle = KXModelAssetObstacle::create();
    const auto container = containerOfSize(40.0f, 20.0f);
    obstacle->setIdleSpriteContainer(container);
    // The repeat is deliberate: each call adds another rectangle to the same polygon, which is why
    // 8 points are expected below and why point 4 starts the second one, at half of 40 x 20.
    obstacle->setIdleSpriteContainer(container);
    ASSERT_TRUE(obstacle->idleAnimation());
    EXPECT_EQ(store->getModel(obstacle->idleAnimation()->id()), obstacle->idleAnimation());
    EXPECT_EQ(obstacle->mainAnimation(), container);
    ASSERT_TRUE(obstacle->collisionShape());
    EXPECT_EQ(obstacle->collisionShape()->pointCount(), 8);
    EXPECT_EQ(obstacle->collisionShape()->point(4).x, -20.0f);
    EXPECT_EQ(obstacle->collisionShape()->point(4).y, -10.0f);

    const auto bullet = store->createModel<KXModelAnimation>();
    ModelEvents heard;
    obstacle->addListener(&heard);
    obstacle->setIdleAnimation(bullet);
    // Setting the animation that is already in place must be silent, so the listener hears one
    // event for the two calls.
    obstacle->setIdleAnimation(bullet);
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(obstacle->idleAnimation(), bullet);
    EXPECT_EQ(obstacle->collisionShape()->pointCount(), 8) << "the fitted shape stays";
    obstacle->removeListener(&heard);
}

// Rewards and the appearance chance are cut towards zero and capped at the int limit. Unlike the
// character's price they may be negative: -7.2 becomes -7.
TEST(Assets, PowerupRewardsAreWholeNumbers)
{
    const auto powerup = KXModelAssetPowerup::create();
    const struct {
        float value;
        int whole;
    } cases[] = {{2.9f, 2}, {-0.5f, 0}, {99.99f, 99}, {-7.2f, -7}, {5e9f, INT_MAX}};
    for (const auto& c : cases) {
        for (const char* name : {"Reward Coins", "Reward Points", "Appearance Chance"}) {
            attributeNamed<KXAttributeFloat>(*powerup, name)->setValue(c.value, true);
        }
        EXPECT_EQ(powerup->rewardCoins(), c.whole) << c.value;
        EXPECT_EQ(powerup->rewardPoints(), c.whole) << c.value;
        EXPECT_EQ(powerup->appearanceChance(), c.whole) << c.value;
    }
    attributeNamed<KXAttributeStringList>(*powerup, "Powerup Type")->setValue("kPowerupGameplay", true);
    attributeNamed<KXAttributeFloat>(*powerup, "Duration")->setValue(4.0f, true);
    attributeNamed<KXAttributeFloat>(*powerup, "Camera Flash")->setValue(0.5f, true);
    EXPECT_EQ(powerup->powerupType(), "kPowerupGameplay");
    EXPECT_EQ(powerup->duration(), 4.0f);
    // Flash is set and shake is not, so the two checks together show that each getter reads its
    // own attribute.
    EXPECT_EQ(powerup->cameraFlash(), 0.5f);
    EXPECT_EQ(powerup->cameraShake(), 0.0f);
    EXPECT_FALSE(powerup->showCoinReward());
    EXPECT_FALSE(powerup->mainAnimation());
}

// Builds a description with each asset and component class, records what every model should look
// like, writes it, empties the store and loads it again. The loaded models are then compared with
// the record by id.
TEST(Assets, ADescriptionOfEveryGameplayClassLoadsBack)
{
    KXModelController* store = KXModelController::shared();
    const auto shape = store->createModel<KXModelPolygon>();
    shape->addRectangle(sg::SGSize(40.0f, 20.0f), sg::SGPoint(), true);
    const auto circle = store->createModel<KXModelCircle>();
    circle->addPoint(sg::SGPoint(), true);
    circle->addPoint(sg::SGPoint(12.0f, 0.0f), true);
    const auto image = store->createModel<KXModelAnimation>();
    const auto noise = store->createModel<KXModelSound>();

    // Every class of assets and components once; each value attribute moved off its default.
    std::vector<std::shared_ptr<KXModel>> models = {shape, circle, image, noise};
    const auto character = store->createModel<KXModelAssetCharacter>();
    const char* const components[] = {
        "KXModelComponentCharacterGameplaySettings", "KXModelComponentIsoJump", "KXModelComponentMove",
        "KXModelComponentMotor", "KXModelComponentCharacterIcon", "KXModelComponentDamage",
        "KXModelComponentDeletionThreshold", "KXModelComponentForcedMovement", "KXModelComponentHealth",
        "KXModelComponentRotationMapper", "KXModelComponentScore", "KXModelComponentSlide",
        "KXModelComponentSpawner", "KXModelComponentWakeup"};
    std::vector<std::shared_ptr<KXModel>> parts;
    for (const char* className : components) {
        parts.push_back(store->createModel(className));
    }
    for (const char* className : {"KXModelAsset", "KXModelAssetObstacle", "KXModelAssetPowerup"}) {
        parts.push_back(store->createModel(className));
    }
    models.push_back(character);
    for (const std::shared_ptr<KXModel>& part : parts) {
        // Comes before the references are set, so the links to the shared image, sound and shapes
        // are what finally gets written.
        expectEveryChangeNotifies(*part);
        for (KXBaseAttribute* attribute : part->attributes()) {
            if (auto* a = dynamic_cast<KXAttributeAnimation*>(attribute)) {
                a->setValue(image, true);
            } else if (auto* s = dynamic_cast<KXAttributeSound*>(attribute)) {
                s->setValue(noise, true);
            } else if (auto* p = dynamic_cast<KXAttributeShape*>(attribute)) {
                const bool jump = part->isKindOf(KXModelComponentIsoJump::staticType());
                // The iso jump gets the circle and the others the polygon, so both kinds of shape
                // are written and have to be resolved again on loading.
                p->setValue(jump ? std::shared_ptr<KXModelPolygon>(circle) : shape, true);
            }
        }
        store->addModel(part);
        // Only components become children of the character. The three assets in the list stay
        // models of their own, which leaves 14 children.
        if (part->isKindOf(KXModelComponent::staticType())) {
            character->addChild(part, true);
        }
        models.push_back(part);
    }
    expectEveryChangeNotifies(*character);
    dynamic_cast<KXAttributeShape*>(character->attribute("Collision Shape"))->setValue(shape, true);

    // These lists are filled in the order of models, so one index finds a model, its texts and its
    // child ids in the final loop.
    std::vector<std::vector<std::string>> written;
    std::vector<std::vector<std::uint32_t>> childIds;
    std::vector<KXModel*> writtenModels;
    for (const std::shared_ptr<KXModel>& model : models) {
        writtenModels.push_back(model.get());
        written.push_back(valueTexts(*model));
        childIds.emplace_back();
        for (const KXModel::Pointer& child : model->children()) {
            childIds.back().push_back(child->id());
        }
    }
    // Packing looks up names in the installed table, so the keys of all the models have to be in
    // place before the first bytes are made.
    installKeysOf(writtenModels);
    std::string attributes;
    std::string connections;
    for (const std::shared_ptr<KXModel>& model : models) {
        attributes += attributesBytes(*model);
        connections += connectionsBytes(*model);
    }

    store->clear();
    // Loading takes two passes over the whole set: attributes first, which create the models, then
    // connections, which look up others by id. The character is written before its components, so
    // a single pass would meet child ids that do not exist yet.
    store->loadData(reinterpret_cast<const unsigned char*>(attributes.data()), attributes.size(), 0);
    store->loadData(reinterpret_cast<const unsigned char*>(connections.data()), connections.size(), 1);
    for (std::size_t i = 0; i < models.size(); ++i) {
        const std::shared_ptr<KXModel> loaded = store->getModel(models[i]->id());
        ASSERT_TRUE(loaded) << models[i]->className();
        // A different object under the same id shows that the model was made from the bytes and is
        // not the original left in the store.
        EXPECT_NE(loaded, models[i]);
        EXPECT_STREQ(loaded->className(), models[i]->className());
        EXPECT_EQ(valueTexts(*loaded), written[i]) << models[i]->className();
        std::vector<std::uint32_t> ids;
        for (const KXModel::Pointer& child : loaded->children()) {
            ids.push_back(child->id());
        }
        EXPECT_EQ(ids, childIds[i]) << models[i]->className();
    }
    const auto loadedCharacter = store->getModel<KXModelAssetCharacter>(character->id());
    EXPECT_EQ(loadedCharacter->components().size(), 14u);
    // The loaded iso jump and move made polygons of their own; none stays in the store.
    EXPECT_EQ(store->getModels<KXModelPolygon>().size(), 1u);
    // A circle is a polygon by type, yet each query finds one model, so getModels counts the exact
    // class and leaves out derived ones.
    EXPECT_EQ(store->getModels<KXModelCircle>().size(), 1u);
}
