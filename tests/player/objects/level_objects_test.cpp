/*
 * Plays a sample game headless to check how logic triggers, gatekeepers, paths, teleports and
 * screen jumps act on characters and units. Models are found by name or made with Builder, which
 * writes attributes in the editor's text form; the scene or a class's own create() then turns them
 * into runtime objects. Tests either run frames until a condition holds, or call beginContact()
 * and update() by hand to look at one step alone. The shared model controller, score store, object
 * hooks and physics guard outlive a single test, so SetUp() resets the last three and has the
 * class makers registered before the screens start. Changes to a world's model are made before
 * play() starts that world.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "description/models/assets/KXModelAsset.h"
#include "description/models/objects/KXBaseModelObject.h"
#include "description/models/objects/KXBaseModelObjectPath.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/attributes/KXBaseAttribute.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/base/SGPoolManager.h"
#include "engine/nodes/SGScene.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPObjectAssetGatekeeper.h"
#include "player/objects/KXPObjectAssetLogic.h"
#include "player/objects/KXPObjectAssetPath.h"
#include "player/objects/KXPObjectAssetScreenJump.h"
#include "player/objects/KXPObjectAssetTeleport.h"
#include "player/objects/KXPObjectAssetUnit.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/progress/KXPScoreStore.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPLevelObjectSceneLink.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreensController.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/ScreensFixture.h"

namespace {

using kxtest::kStep;
using kxtest::named;
using Model = std::shared_ptr<KXModel>;

// Test models made and set through the text forms of the editor's property lists.
struct Builder {
    // Adds the model to the shared controller before naming it, so the result is held there as
    // well as by the caller.
    static Model make(const std::string& className, const std::string& name)
    {
        Model model = KXModelController::shared()->createModel(className);
        EXPECT_TRUE(model) << className;
        KXModelController::shared()->addModel(model, -1);
        model->setName(name);
        return model;
    }
    // Goes through initWithDictionary(), so a value takes the same text parsing as a property list
    // does. The ASSERT inside returns from this helper only: on an unknown key the test is marked
    // failed but its body runs on.
    static void setForm(const Model& model, const std::string& key, sg::SGDictionary* form)
    {
        KXBaseAttribute* attribute = model->attribute(key);
        ASSERT_NE(attribute, nullptr) << key;
        attribute->initWithDictionary(form);
    }
    // Plain values travel as a dictionary with the single key "value". Flags are given as "1" or
    // "0" and land in this overload, since a string literal can't convert to double.
    static void set(const Model& model, const std::string& key, const std::string& text)
    {
        sg::SGDictionary* form = sg::SGDictionary::create();
        form->setObject(sg::SGString::create(text), "value");
        setForm(model, key, form);
    }
    // std::to_string writes six decimals, so 1.5 arrives as "1.500000" and a fraction such as
    // group 1.2 survives the trip through text.
    static void set(const Model& model, const std::string& key, double value) { set(model, key, std::to_string(value)); }
    // Sets both axes and gives no empty flags; use the free setPoint() below where one axis has to
    // stay untouched.
    static void setPoint(const Model& model, const std::string& key, double x, double y)
    {
        set(model, key, "{" + std::to_string(x) + ", " + std::to_string(y) + "}");
    }
};

// A point attribute with its axes set (an empty axis changes nothing).
void setPoint(const Model& model, const std::string& key, float x, float y, bool emptyX = false, bool emptyY = false)
{
    // The value still holds a number for an empty axis; only the isXEmpty and isYEmpty entries
    // tell the reader to skip it. Callers pass 0 there, so an ignored flag would show up as a
    // coordinate multiplied by or replaced with 0.
    sg::SGDictionary* form = sg::SGDictionary::create();
    form->setObject(sg::SGString::createWithFormat("{%f, %f}", static_cast<double>(x), static_cast<double>(y)), "value");
    form->setObject(sg::SGString::create(emptyX ? "1" : "0"), "isXEmpty");
    form->setObject(sg::SGString::create(emptyY ? "1" : "0"), "isYEmpty");
    Builder::setForm(model, key, form);
}

// Shares ownership with the model passed in, and gives null when that model is not an object
// model.
std::shared_ptr<KXBaseModelObject> objectModel(const Model& model)
{
    return std::dynamic_pointer_cast<KXBaseModelObject>(model);
}

// The sample game's worlds played through the screens controller with the real game scene and the
// runtime classes of characters, units and level objects, headless, at 1/60 per frame.
class LevelObjectsTest : public kxtest::ScreensFixture {
protected:
    // The order matters: hooks are reset before the makers are registered, and makers and
    // interface values are in place before startScreens() can make anything.
    void SetUp() override
    {
        // Calls DirectorFixture directly and passes over the ScreensFixture level, because
        // startScreens() is called by hand further down, once the classes are registered.
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        // The scene registers its classes once per process; the makers below win in every test.
        KXPScreenScene::registerAssetClasses();
        // Clears what an earlier test may have hooked in; run after the registrations below, it
        // could undo them.
        KXPObjectAsset::resetHooks();
        KXPObjectAssetCharacter::registerAssetClass();
        KXPObjectAssetUnit::registerAssetClass();
        KXPLevelObjectSceneLink::registerLevelObjects();
        // Only a pointer to the fixture's member is handed over, so TearDown() has to take it back
        // before the fixture is destroyed.
        KXPInterfaceValues::setShared(&values);
        KXPScoreStore::clear();
        startScreens();
        // Zeroed last, so the violation counts checked in the tests start after the screens are
        // up.
        KXPPhysicsGuard::resetViolations();
    }
    void TearDown() override
    {
        // Some tests install calls whose lambdas hold a reference to a vector local to the test
        // body. That vector is gone by now, so the direct calls go back in before stopScreens()
        // can trigger a restart through them.
        if (controller != nullptr) {
            controller->setGameSceneCalls(KXPScreensController::gameSceneDirectCalls());
        }
        stopScreens();
        // Done after the screens have stopped, so nothing still being taken down finds the shared
        // values missing.
        KXPInterfaceValues::setShared(nullptr);
        KXPScoreStore::clear();
        KXPObjectAsset::resetHooks();
        DirectorFixture::TearDown();
    }

    // Runs frames until the condition holds; false when the limit ran out first.
    template <class Condition>
    bool runUntil(Condition condition, int limit)
    {
        // The condition is tested before each frame and once more after the last, so one that
        // already holds costs no frame. At 1/60 a frame, a limit of 600 is ten seconds of play.
        for (int i = 0; i < limit; ++i) {
            if (condition()) {
                return true;
            }
            frames(1);
        }
        return condition();
    }
    // The runner of "Portals" stands still: no game speed.
    static void holdStill()
    {
        // Writes to the model and not to a running scene, which is why the tests call it before
        // play().
        auto world = named<KXModelScreenScene>("Portals");
        ASSERT_TRUE(world);
        for (const char* key : {"Game Speed Min", "Game Speed Max", "Speed Increase"}) {
            Builder::set(world, key, 0.0);
        }
    }
    // The world made current and running (entered, first frame taken).
    KXPScreenScene* play(const std::string& world)
    {
        // Returns null when the controller has no current scene under that name. Otherwise the
        // scene is run and given one frame before it is handed out.
        controller->setCurrentScene(world);
        sg::SGScene* scene = controller->currentScene();
        if (scene == nullptr) {
            return nullptr;
        }
        runScene(scene);
        frames(1);
        return runningWorld();
    }
    // The first object of the class on the game field whose model has that name.
    template <class T>
    static T* onField(KXPScreenScene* scene, const std::string& name)
    {
        // Looks only at direct children of the camera. The cast skips nodes of other classes, and
        // the model is checked before its name is read. The pointer returned is borrowed: a test
        // that needs the object after its removal must retain it first.
        sg::SGArray* children = scene->camera()->getChildren();
        for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
            auto* object = dynamic_cast<T*>(static_cast<sg::SGObject*>(children->objectAtIndex(i)));
            if (object != nullptr && object->model() && object->model()->name() == name) {
                return object;
            }
        }
        return nullptr;
    }
    // Characters on the field that are not removed.
    static std::vector<KXPObjectAssetCharacter*> characters(KXPScreenScene* scene)
    {
        // A removed character can still be among the children until the field drops it, so the
        // state is checked as well as the class.
        std::vector<KXPObjectAssetCharacter*> list;
        sg::SGArray* children = scene->camera()->getChildren();
        for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
            auto* character =
                dynamic_cast<KXPObjectAssetCharacter*>(static_cast<sg::SGObject*>(children->objectAtIndex(i)));
            if (character != nullptr && character->getState() != KXPObjectStateRemoved) {
                list.push_back(character);
            }
        }
        return list;
    }
    static KXPObjectAssetCharacter* onlyHero(KXPScreenScene* scene)
    {
        // Null for no character and also for two or more, so a test using it fails when an
        // original and its copy are both still standing.
        const std::vector<KXPObjectAssetCharacter*> list = characters(scene);
        return list.size() == 1 ? list.front() : nullptr;
    }
    // A teleport model of the group (7 unless given) at the position.
    Model teleportModel(const std::string& name, const sg::SGPoint& at, float radius, bool deleteInput, bool singleUse,
                        bool exitOnly, double group = 7.0)
    {
        // Both ends of a link are built here and differ in exitOnly. The default group puts them
        // together; pass another group to keep them apart.
        Model model = builder.make("KXModelObjectTeleport", name);
        Builder::set(model, "Group ID", group);
        Builder::set(model, "Search Radius", static_cast<double>(radius));
        Builder::set(model, "Delete Input Object", deleteInput ? "1" : "0");
        Builder::set(model, "Single Use", singleUse ? "1" : "0");
        Builder::set(model, "Exit Only", exitOnly ? "1" : "0");
        // The place is stored in the model because placeTeleport() passes (0, 0) as the point to
        // createObject().
        Builder::setPoint(model, "Position", at.x, at.y);
        return model;
    }
    KXPObjectAssetTeleport* placeTeleport(KXPScreenScene* scene, const Model& model)
    {
        // Null when the scene makes nothing or makes an object of another class, so callers assert
        // the result.
        return dynamic_cast<KXPObjectAssetTeleport*>(
            scene->createObject(objectModel(model), 0, sg::SGPoint(0.0f, 0.0f), false));
    }

    kxtest::NoValues values;
    Builder builder;
};

// --- logic trigger ---

TEST_F(LevelObjectsTest, LogicTriggersTurnTheShuttleOfTheirAssetBackAndForth)
{
    holdStill();
    KXPScreenScene* scene = play("Portals");
    ASSERT_NE(scene, nullptr);
    auto* shuttle = onField<KXPObjectAssetUnit>(scene, "Shuttle");
    ASSERT_NE(shuttle, nullptr);
    // Fixes the starting speed, so the -8 expected after the trigger can be traced: 8 times -1,
    // with y left at 0.
    ASSERT_FLOAT_EQ(shuttle->moveVector().x, 8.0f);
    // "Turn Left" multiplies the x speed by -1 and leaves the y speed alone.
    ASSERT_TRUE(runUntil([&] { return shuttle->moveVector().x < 0.0f; }, 600)) << shuttle->getPositionX();
    EXPECT_FLOAT_EQ(shuttle->moveVector().x, -8.0f);
    EXPECT_FLOAT_EQ(shuttle->moveVector().y, 0.0f);
    // Remembers the turning point, since the shuttle has to be left of it ten frames later.
    const float turnedAt = shuttle->getPositionX();
    EXPECT_GT(turnedAt, 1100.0f);
    // Moving left now, until "Turn Right" sends it right again.
    frames(10);
    EXPECT_LT(shuttle->getPositionX(), turnedAt);
    // The second trigger turns -8 positive again. Turning above 1100 on one side and below 1050 on
    // the other shows that two separate places do the turning.
    ASSERT_TRUE(runUntil([&] { return shuttle->moveVector().x > 0.0f; }, 300)) << shuttle->getPositionX();
    EXPECT_LT(shuttle->getPositionX(), 1050.0f);
    // The floors are of another asset: never moved.
    auto* floor = onField<KXPObjectAssetUnit>(scene, "Yard Floor 5");
    // A floor still at its height of 80 shows that the triggers went by the asset and not by
    // whatever touched them.
    ASSERT_NE(floor, nullptr);
    EXPECT_FLOAT_EQ(floor->getPositionY(), 80.0f);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(LevelObjectsTest, LogicTriggerOperationsAtTheirEdges)
{
    auto shuttleModel = named<KXModelObjectAssetUnit>("Shuttle");
    auto floorModel = named<KXModelObjectAssetUnit>("Yard Floor 1");
    ASSERT_TRUE(shuttleModel && floorModel);
    // The affected asset is stored as the id of the unit's asset in text form, so a trigger built
    // from the floor model leaves the shuttle alone.
    auto trigger = [&](const std::shared_ptr<KXModelObjectAssetUnit>& unit, const std::string& op) {
        Model model = builder.make("KXModelObjectLogic", "Test Trigger");
        Builder::set(model, "Affected asset", std::to_string(unit->asset()->id()));
        Builder::set(model, "Affect operation", op);
        return model;
    };
    auto make = [](const Model& model) {
        // The extra reference keeps the trigger alive until the release() that closes each block;
        // a new block has to add its own.
        KXPObjectAssetLogic* made = KXPObjectAssetLogic::create(objectModel(model));
        made->retain();
        return made;
    };

    // "kMultiply" (-1, empty) reverses the x speed of a linear unit and keeps its y speed.
    {
        Model model = trigger(shuttleModel, "kMultiply");
        setPoint(model, "Linear Velocity Modifier", -1.0f, 0.0f, false, true);
        KXPObjectAssetLogic* logic = make(model);
        KXPObjectAssetUnit* unit = KXPObjectAssetUnit::create(shuttleModel);
        // Both axes start at non-zero values that differ. With the empty flag ignored, y would
        // become 3 times 0 and not stay at 3.
        unit->setMoveVector(sg::SGPoint(2.0f, 3.0f));
        logic->beginContact(unit, nullptr, true);
        EXPECT_FLOAT_EQ(unit->moveVector().x, -2.0f);
        EXPECT_FLOAT_EQ(unit->moveVector().y, 3.0f);
        logic->release();
    }
    // "kReplace" (100, empty) in the trigger's own placement: placed at x 50, standing at 1050, the
    // unit goes to 1100 at its next update and keeps its y.
    {
        Model model = trigger(shuttleModel, "kReplace");
        // With world space off, the target moves along with the trigger: it was placed at 50 and
        // stands at 1050, a shift of 1000, so the modifier 100 becomes 1100.
        Builder::set(model, "World Space", "0");
        Builder::setPoint(model, "Position", 50, 0);
        setPoint(model, "Position Modifier", 100.0f, 0.0f, false, true);
        KXPObjectAssetLogic* logic = make(model);
        logic->setPosition(sg::SGPoint(1050.0f, 0.0f));
        KXPObjectAssetUnit* unit = KXPObjectAssetUnit::create(shuttleModel);
        unit->setPosition(sg::SGPoint(10.0f, 20.0f));
        logic->beginContact(unit, nullptr, true);
        // Box2D locks its world while it reports contacts, and a body can't be moved then. The
        // contact only notes the new position and the next update() applies it.
        EXPECT_FLOAT_EQ(unit->getPositionX(), 10.0f) << "queued, not applied inside the step";
        // A time step of zero applies what is queued without adding any travel from the unit's own
        // speed, so the result can be compared with 1100 directly.
        unit->update(0.0f);
        EXPECT_FLOAT_EQ(unit->getPositionX(), 1100.0f);
        EXPECT_FLOAT_EQ(unit->getPositionY(), 20.0f);
        logic->release();
    }
    // Rotation: "kAdd" 0 queues nothing, "kAdd" 15 turns by 15; an unknown operation and a unit of
    // another asset change nothing.
    struct RotationCase {
        const char* op;
        float modifier;
        bool sameAsset;
        float expected;
    };
    // Each unit starts at 30 degrees: 30 + 0, 30 + 15 = 45 and 30 times 1 for the first three.
    // "kReplace" with 0 does take effect and gives 0, so a zero modifier counts as nothing to do
    // for adding but not for replacing.
    const RotationCase rotations[] = {
        {"kAdd", 0.0f, true, 30.0f}, {"kAdd", 15.0f, true, 45.0f}, {"kMultiply", 1.0f, true, 30.0f},
        {"kReplace", 0.0f, true, 0.0f}, {"kSubtract", 15.0f, true, 30.0f}, {"kAdd", 15.0f, false, 30.0f},
    };
    for (const RotationCase& c : rotations) {
        // The unit is a shuttle in each case; only the asset named in the trigger changes, which
        // makes the last row a mismatch.
        Model model = trigger(c.sameAsset ? shuttleModel : floorModel, c.op);
        Builder::set(model, "Rotation Modifier", static_cast<double>(c.modifier));
        KXPObjectAssetLogic* logic = make(model);
        KXPObjectAssetUnit* unit = KXPObjectAssetUnit::create(shuttleModel);
        unit->setRotation(30.0f);
        logic->beginContact(unit, nullptr, true);
        unit->update(0.0f);
        EXPECT_FLOAT_EQ(unit->getRotation(), c.expected) << c.op << " " << c.modifier;
        logic->release();
    }
    // A physics unit whose body is still static keeps its velocities; its scale still changes.
    {
        // A world of its own, with no scene around it, keeps the body static for the whole block
        // because nothing here switches its type.
        b2World world(b2Vec2(0.0f, -10.0f));
        Model model = trigger(floorModel, "kReplace");
        setPoint(model, "Linear Velocity Modifier", 5.0f, 5.0f);
        Builder::set(model, "Angular Velocity Modifier", 3.0);
        // Only x is set: the scale goes from 1 to 2 there, while the empty y stays at 1 and does
        // not take the 0 in the value.
        setPoint(model, "Scale Modifier", 2.0f, 0.0f, false, true);
        KXPObjectAssetLogic* logic = make(model);
        KXPObjectAssetUnit* unit = KXPObjectAssetUnit::create(floorModel);
        unit->retain();
        unit->createPhysicsBody(&world, false);
        ASSERT_NE(unit->getBody(), nullptr);
        ASSERT_EQ(unit->getBody()->GetType(), b2_staticBody);
        logic->beginContact(unit, nullptr, true);
        // The trigger asks for (5, 5) and a spin of 3, yet both stay zero, as Box2D gives static
        // bodies no velocity.
        EXPECT_FLOAT_EQ(unit->getBody()->GetLinearVelocity().Length(), 0.0f);
        EXPECT_FLOAT_EQ(unit->getBody()->GetAngularVelocity(), 0.0f);
        EXPECT_FLOAT_EQ(unit->getScaleX(), 2.0f);
        EXPECT_FLOAT_EQ(unit->getScaleY(), 1.0f);
        // The body has to go while its world still exists; the world is a local that ends with
        // this block.
        unit->destroyPhysicsBody();
        unit->release();
        logic->release();
        // The guard is told last, after the body is destroyed and before the world's address stops
        // being valid.
        KXPPhysicsGuard::forgetWorld(&world);
    }
}

// --- gatekeeper ---

TEST_F(LevelObjectsTest, GatekeeperLetsTheRunnerThroughInPlay)
{
    // No holdStill() here: the runner has to reach the gate under its own speed.
    KXPScreenScene* scene = play("Portals");
    ASSERT_NE(scene, nullptr);
    auto* gate = onField<KXPObjectAssetGatekeeper>(scene, "Yard Gate");
    KXPObjectAssetCharacter* hero = onlyHero(scene);
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(runUntil([&] { return gate->passedCount() > 0; }, 900)) << hero->getPositionX();
    // A few more frames give a second contact of the same passage the chance to show up as a count
    // of 2.
    frames(5);
    EXPECT_EQ(gate->passedCount(), 1);
    EXPECT_EQ(onlyHero(scene), hero) << "the first runner passes";
    EXPECT_NE(hero->getState(), KXPObjectStateRemoved);
}

TEST_F(LevelObjectsTest, GatekeeperRemovesEveryCharacterPastTheAmount)
{
    auto heroModel = named<KXModelObjectAssetCharacter>("Yard Hero");
    ASSERT_TRUE(heroModel);
    // Entry i of removed says whether contact i + 1 must ask for the character's removal.
    struct Case {
        double amount;
        std::vector<bool> removed;
    };
    // With 2, contacts one and two pass while three and four are removed. With 0 the first is
    // already too many. With 1.5 the first passes and the second, 2 > 1.5, does not, so the amount
    // must not be rounded up to 2.
    const Case cases[] = {
        {2.0, {false, false, true, true}},
        {0.0, {true}},
        {1.5, {false, true}},
    };
    for (const Case& c : cases) {
        Model model = builder.make("KXModelObjectGatekeeper", "Test Gate");
        Builder::set(model, "Passed Amount", c.amount);
        KXPObjectAssetGatekeeper* gate = KXPObjectAssetGatekeeper::create(objectModel(model));
        // The same character touching again counts again.
        KXPObjectAsset* runner = KXPObjectAsset::create(heroModel);
        // No scene makes these objects, so their types are set by hand; the gate tells runner and
        // crate apart by them.
        runner->setType(KXPObjectTypeCharacter);
        KXPObjectAsset* crate = KXPObjectAsset::create(named<KXModelObjectAssetUnit>("Crate"));
        crate->setType(KXPObjectTypeUnit);
        gate->beginContact(crate, nullptr, true);
        EXPECT_EQ(gate->passedCount(), 0) << "only characters count";
        for (std::size_t i = 0; i < c.removed.size(); ++i) {
            // Puts the pending state back to -1, so a removal seen below was asked for by this
            // contact and not left over from the one before.
            runner->requestState(-1);
            gate->beginContact(runner, nullptr, true);
            // Looks at the pending state because the contact only requests the removal; no update
            // runs here to carry it out.
            EXPECT_EQ(runner->pendingState() == KXPObjectStateRemoved, c.removed[i])
                << "amount " << c.amount << ", contact " << i + 1;
        }
        // The count goes on beyond the amount: four contacts at a gate for 2 give 4.
        EXPECT_EQ(gate->passedCount(), static_cast<int>(c.removed.size()));
    }
}

// --- path ---

TEST_F(LevelObjectsTest, PathCarriesTheCrateAlongItsPointsAndBack)
{
    holdStill();
    KXPScreenScene* scene = play("Portals");
    ASSERT_NE(scene, nullptr);
    auto* path = onField<KXPObjectAssetPath>(scene, "Yard Track");
    auto* crate = onField<KXPObjectAssetUnit>(scene, "Crate");
    ASSERT_NE(path, nullptr);
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(path->isActive()) << "the scene activates what it made";
    ASSERT_TRUE(runUntil([&] { return !path->carried().empty(); }, 60));
    // The type is a set of bits. Being carried adds the on-path bit, and the crate itself turns
    // inactive for as long as the path moves it.
    EXPECT_NE(crate->getType() & KXPObjectTypeOnPath, 0);
    EXPECT_FALSE(crate->isActive());
    // Through the first point (1650, 380) to the last (1950, 380), then back.
    auto near = [&](float x, float y) {
        // Measures with the path class's own arrival distance, so the test accepts a point as
        // reached within the same range.
        return std::hypot(crate->getPositionX() - x, crate->getPositionY() - y) < KXPObjectAssetPath::kArrivalDistance;
    };
    ASSERT_TRUE(runUntil([&] { return near(1650.0f, 380.0f); }, 600)) << crate->getPositionX() << ", " << crate->getPositionY();
    ASSERT_TRUE(runUntil([&] { return near(1950.0f, 380.0f); }, 900)) << crate->getPositionX() << ", " << crate->getPositionY();
    // Each carried entry holds its direction of travel; a negative one means the last point has
    // been passed and the crate is heading back.
    ASSERT_TRUE(runUntil([&] { return !path->carried().empty() && path->carried().front().direction < 0; }, 300));
    ASSERT_TRUE(runUntil([&] { return near(1800.0f, 300.0f); }, 900)) << crate->getPositionX() << ", " << crate->getPositionY();
    // Still a single entry after the turn, so the crate was not picked up a second time while
    // passing its own path.
    EXPECT_EQ(path->carried().size(), 1u);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(LevelObjectsTest, PathEdgesNoPointsLoopZeroSpeedAndIndexPastTheEnd)
{
    holdStill();
    KXPScreenScene* scene = play("Portals");
    ASSERT_NE(scene, nullptr);
    auto crateModel = named<KXModelObjectAssetUnit>("Crate");
    // The paths made below stand at least 400 apart with a search radius of 80, so none can pick
    // up a crate meant for another.
    auto makePath = [&](const std::string& mode, const std::vector<sg::SGPoint>& points, double speed,
                        const sg::SGPoint& at) {
        Model model = builder.make("KXModelObjectPath", "Test Path");
        Builder::set(model, "Play Mode", mode);
        Builder::set(model, "Search Radius", 80.0);
        Builder::set(model, "Speed", speed);
        Builder::set(model, "Attraction Force", 100.0);
        Builder::set(model, "Keep Velocity", "0");
        Builder::set(model, "Image Direction", "1");
        Builder::setPoint(model, "Position", at.x, at.y);
        // The points are offsets from the path's position, and they are filled in before the scene
        // makes the runtime path.
        std::static_pointer_cast<KXBaseModelObjectPath>(model)->points() = points;
        auto* path = dynamic_cast<KXPObjectAssetPath*>(
            scene->createObject(objectModel(model), 0, sg::SGPoint(0.0f, 0.0f), false));
        // The scene activates what it makes while loading a world; a path made directly has to be
        // activated here or it would not search.
        path->setActive(true);
        return path;
    };
    // Moves the node first and then brings the body to it, since the path and the physics step
    // work on the body. It is made dynamic last so that pull and gravity can act on it.
    auto makeCrate = [&](const sg::SGPoint& at) {
        KXPObjectAsset* crate = scene->recreateObjectAt(crateModel, nullptr);
        crate->setPosition(at);
        crate->placeBodyAtNode();
        crate->getBody()->SetType(b2_dynamicBody);
        return crate;
    };

    // Index past the end: the last point; negative or no points: the path's position.
    KXPObjectAssetPath* two = makePath("kPlayModeSingle", {sg::SGPoint(10, 0), sg::SGPoint(20, 5)}, 3.0, {4600, 300});
    // Index 5 is clamped to the second point: 4600 + 20 and 300 + 5 give (4620, 305).
    EXPECT_TRUE(two->pointAt(5).equals(sg::SGPoint(4620, 305)));
    EXPECT_TRUE(two->pointAt(-1).equals(sg::SGPoint(4600, 300)));

    // No points, single mode: pulled to the path's position, then released there, free again.
    KXPObjectAssetPath* empty = makePath("kPlayModeSingle", {}, 4.0, {3000, 300});
    EXPECT_TRUE(empty->pointAt(3).equals(sg::SGPoint(3000, 300)));
    KXPObjectAsset* crate = makeCrate({3040, 300});
    // The crate starts 40 from the path, inside the radius of 80, so a few frames are enough to
    // pick it up.
    ASSERT_TRUE(runUntil([&] { return !empty->carried().empty(); }, 5));
    // Gravity is switched off for a carried body, so that only the path moves it; the value 1
    // checked further down shows it is given back on release.
    EXPECT_FLOAT_EQ(crate->getBody()->GetGravityScale(), 0.0f);
    ASSERT_TRUE(runUntil([&] { return empty->carried().empty(); }, 300));
    EXPECT_LT(std::hypot(crate->getPositionX() - 3000.0f, crate->getPositionY() - 300.0f), 25.0f);
    EXPECT_TRUE(crate->isActive());
    EXPECT_EQ(crate->getType() & KXPObjectTypeOnPath, 0);
    EXPECT_FLOAT_EQ(crate->getBody()->GetGravityScale(), 1.0f);
    // Takes this crate out of play before the next path is set up.
    crate->setState(KXPObjectStateRemoved);

    // Loop: after the last point the crate jumps back to the path's position.
    KXPObjectAssetPath* loop = makePath("kPlayModeLoop", {sg::SGPoint(60, 0)}, 4.0, {3400, 300});
    KXPObjectAsset* looped = makeCrate({3400, 300});
    bool jumped = false;
    float lastX = looped->getPositionX();
    for (int i = 0; i < 300 && !jumped; ++i) {
        frames(1);
        // At this speed the crate creeps towards x 3460, so a drop of more than 40 within one
        // frame can only be the jump back to about 3400.
        jumped = looped->getPositionX() < lastX - 40.0f;
        lastX = looped->getPositionX();
    }
    EXPECT_TRUE(jumped);
    // The jump keeps the crate on the path; it is not let go and caught again as a second entry.
    EXPECT_EQ(loop->carried().size(), 1u);
    looped->setState(KXPObjectStateRemoved);
    frames(1);
    EXPECT_TRUE(loop->carried().empty()) << "a removed object leaves the path";

    // Zero speed: no pull and no turn, nothing undefined.
    KXPObjectAssetPath* still = makePath("kPlayModePingPong", {sg::SGPoint(60, 0)}, 0.0, {3800, 300});
    KXPObjectAsset* held = makeCrate({3830, 300});
    // Turned away from +x, so that a zero pull read as a direction would turn it.
    held->getBody()->SetTransform(held->getBody()->GetPosition(), 1.0f);
    frames(10);
    // The crate is 30 away and is captured although a speed of zero never moves it, so the checks
    // below do run on a carried body.
    ASSERT_EQ(still->carried().size(), 1u);
    EXPECT_FLOAT_EQ(held->getBody()->GetAngularVelocity(), 0.0f);
    // Dividing by the length of a zero pull would give NaN, and that would spread into the
    // position.
    EXPECT_TRUE(std::isfinite(held->getPositionX()) && std::isfinite(held->getPositionY()));
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

// --- teleport ---

TEST_F(LevelObjectsTest, TeleportSendsACopyToItsGroupWithinReach)
{
    holdStill();
    KXPScreenScene* scene = play("Portals");
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* hero = onlyHero(scene);
    ASSERT_NE(hero, nullptr);
    frames(30);
    const sg::SGPoint at = hero->getPosition();
    // The exit lies about 510 away, the root of 500² + 100², which is between the two radii tried
    // here: 400 falls short and 600 reaches it.
    const sg::SGPoint exitAt(at.x + 500.0f, at.y + 100.0f);

    // Out of reach (400 < 500): the hero stays captured and nothing is made.
    const std::size_t listeners = hero->listenerCount();
    KXPObjectAssetTeleport* near = placeTeleport(scene, teleportModel("Near In", at, 400.0f, true, true, false));
    KXPObjectAssetTeleport* exit = placeTeleport(scene, teleportModel("Near Out", exitAt, 400.0f, true, true, true));
    ASSERT_NE(near, nullptr);
    ASSERT_NE(exit, nullptr);
    frames(10);
    EXPECT_EQ(near->captured(), hero);
    EXPECT_EQ(characters(scene).size(), 1u);
    EXPECT_TRUE(exit->isActive());
    near->setState(KXPObjectStateRemoved);
    EXPECT_EQ(hero->listenerCount(), listeners) << "a removed portal stops listening";
    frames(1);

    // Within reach (600): the hero goes, a copy stands at the exit, which turns inactive; the
    // single-use portal is gone.
    KXPObjectAssetTeleport* entry = placeTeleport(scene, teleportModel("Far In", hero->getPosition(), 600.0f, true, true, false));
    ASSERT_NE(entry, nullptr);
    // The field may drop the hero in the same frame it is removed, while the condition still reads
    // its state. After the release the pointer is only compared, not followed.
    hero->retain();
    const bool removed = runUntil([&] { return hero->getState() == KXPObjectStateRemoved; }, 10);
    hero->release();
    ASSERT_TRUE(removed);
    frames(1);
    const std::vector<KXPObjectAssetCharacter*> list = characters(scene);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list.front(), hero);
    EXPECT_LT(std::hypot(list.front()->getPositionX() - exitAt.x, list.front()->getPositionY() - exitAt.y), 30.0f);
    EXPECT_FALSE(exit->isActive());
    EXPECT_EQ(onField<KXPObjectAssetTeleport>(scene, "Far In"), nullptr);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

// Groups are told apart by their whole value: 1.2 and 1.7 are two groups.
TEST_F(LevelObjectsTest, TeleportGroupsDifferingInTheirFractionStayApart)
{
    holdStill();
    KXPScreenScene* scene = play("Portals");
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* hero = onlyHero(scene);
    ASSERT_NE(hero, nullptr);
    frames(30);
    const sg::SGPoint at = hero->getPosition();
    // Cut down to whole numbers, both groups would be 1 and the hero would be sent. The other
    // portal is only about 316 away with a radius of 600, so distance can't be what keeps them
    // apart.
    KXPObjectAssetTeleport* entry =
        placeTeleport(scene, teleportModel("Group In", at, 600.0f, true, false, false, 1.2));
    KXPObjectAssetTeleport* other = placeTeleport(
        scene, teleportModel("Other Out", sg::SGPoint(at.x + 300.0f, at.y + 100.0f), 600.0f, true, false, true, 1.7));
    ASSERT_TRUE(entry && other);
    EXPECT_FLOAT_EQ(entry->groupId(), 1.2f);
    frames(10);
    EXPECT_EQ(entry->captured(), hero) << "no target of group 1.2 in reach";
    EXPECT_EQ(characters(scene).size(), 1u);
    EXPECT_TRUE(other->isActive());
    // The lookup by group has to find the entry itself and nothing else, with no portal of group
    // 1.7 slipping in.
    const std::vector<KXPObject*> group = scene->teleportsOfGroup(entry->groupId());
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group.front(), entry);
}

TEST_F(LevelObjectsTest, TeleportKeepingItsCharacterCopiesEveryFrameButBounded)
{
    holdStill();
    KXPScreenScene* scene = play("Portals");
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* hero = onlyHero(scene);
    ASSERT_NE(hero, nullptr);
    frames(30);
    const sg::SGPoint at = hero->getPosition();
    // Neither deletes its input nor is used up, so nothing but the limit on copies ends the
    // capture. The exit is about 583 away, just inside the 600.
    KXPObjectAssetTeleport* entry = placeTeleport(scene, teleportModel("Keep In", at, 600.0f, false, false, false));
    ASSERT_NE(placeTeleport(scene, teleportModel("Keep Out", sg::SGPoint(at.x + 500.0f, at.y + 300.0f), 600.0f,
                                                 false, false, true)),
              nullptr);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(runUntil([&] { return entry->captured() == hero; }, 10));
    // One copy a frame while captured.
    frames(3);
    // Counts the hero too. The exact number at this point depends on the frame of the capture, so
    // the rate is checked as one more character after one more frame.
    const std::size_t early = characters(scene).size();
    EXPECT_GE(early, 3u);
    frames(1);
    EXPECT_EQ(characters(scene).size(), early + 1);
    // Bounded: the capture ends after its copies and no more are made.
    frames(60);
    EXPECT_EQ(entry->captured(), nullptr);
    EXPECT_EQ(entry->getState(), KXPObjectStateIdle);
    EXPECT_TRUE(entry->isActive());
    const std::size_t total = characters(scene).size();
    // One for the hero plus the class's limit of copies for a single capture.
    EXPECT_EQ(total, 1u + static_cast<std::size_t>(KXPObjectAssetTeleport::kMaxTransportsPerCapture));
    // The hero is still there and the portal is idle and active again, yet the total must not
    // grow: the same stay does not start a new capture.
    frames(30);
    EXPECT_EQ(characters(scene).size(), total);
    EXPECT_NE(hero->getState(), KXPObjectStateRemoved) << "the entering character stays";
}

// --- the sample world ---

TEST_F(LevelObjectsTest, RunnerPlaysThroughPortalsGateAndHomeJumpBackToWorldOne)
{
    std::vector<int> restarts;
    KXPScreensController::GameSceneCalls calls = KXPScreensController::gameSceneDirectCalls();
    // The direct call is copied out before it is replaced, so the wrapper can note the operation
    // and still carry out the real restart.
    const auto applyRestart = calls.applyRestart;
    calls.applyRestart = [&restarts, applyRestart](KXPScreen* scene, int operation) {
        restarts.push_back(operation);
        applyRestart(scene, operation);
    };
    controller->setGameSceneCalls(calls);

    KXPScreenScene* scene = play("Portals");
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* hero = onlyHero(scene);
    ASSERT_NE(hero, nullptr);
    auto* exit = onField<KXPObjectAssetTeleport>(scene, "Portal B");
    ASSERT_NE(exit, nullptr);
    const float exitX = exit->getPositionX();
    // The gate lets it through (held here: the field drops it once it is far behind).
    auto* gate = onField<KXPObjectAssetGatekeeper>(scene, "Yard Gate");
    ASSERT_NE(gate, nullptr);
    gate->retain();
    // The runner enters "Portal A" and is re-made at "Portal B", which stays inactive (held here:
    // the field lets the runner go once it is removed).
    hero->retain();
    // The condition reads the hero's state after each frame, including the one in which the field
    // may let go of it; hence the reference held around this call.
    const bool removed = runUntil([&] { return hero->getState() == KXPObjectStateRemoved; }, 600);
    hero->release();
    ASSERT_TRUE(removed);
    frames(1);
    KXPObjectAssetCharacter* copy = onlyHero(scene);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, hero);
    EXPECT_NEAR(copy->getPositionX(), exitX, 40.0f);
    EXPECT_FALSE(exit->isActive());
    // Only the original went through the gate; making the copy at the exit must not add to the
    // count.
    EXPECT_EQ(gate->passedCount(), 1);
    gate->release();
    // The "Home" jump leads to World1, keeping the scores.
    ASSERT_TRUE(runUntil([&] { return controller->sceneName() == "World1"; }, 600));
    // The controller's name is what the loop above waits for; the running scene is looked at half
    // a second later, when the switch has had time to finish.
    frames(30);
    ASSERT_NE(runningWorld(), nullptr);
    EXPECT_EQ(keyOf(runningWorld()), "World1");
    // Exactly one restart, with operation 2, the one that "kStartKeepScores" maps to.
    EXPECT_EQ(restarts, std::vector<int>({2}));
    EXPECT_FALSE(runningWorld()->isGameOver());
}

// --- screen jump ---

TEST_F(LevelObjectsTest, ScreenJumpSwitchesToTheWorldOfItsPortWithASnapshot)
{
    // The restart operation of each "Function".
    EXPECT_EQ(KXPObjectAssetScreenJump::restartOperation("kStartKeepScores"), 2);
    EXPECT_EQ(KXPObjectAssetScreenJump::restartOperation("kStartCheckpointJump"), 0);
    EXPECT_EQ(KXPObjectAssetScreenJump::restartOperation(""), 6);
    EXPECT_EQ(KXPObjectAssetScreenJump::restartOperation("kStartSomewhere"), 6);

    std::vector<int> restarts;
    KXPScreensController::GameSceneCalls calls = KXPScreensController::gameSceneDirectCalls();
    const auto applyRestart = calls.applyRestart;
    calls.applyRestart = [&restarts, applyRestart](KXPScreen* scene, int operation) {
        restarts.push_back(operation);
        applyRestart(scene, operation);
    };
    // The wrapper refers to the local vector above; TearDown() puts the direct calls back once the
    // test body has ended.
    controller->setGameSceneCalls(calls);

    KXPScreenScene* scene = play("Portals");
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* hero = onlyHero(scene);
    ASSERT_NE(hero, nullptr);
    frames(30);
    // A jump named like the world node's "Home" port, on the runner's way.
    Model model = builder.make("KXModelObjectScreenJump", "Home");
    Builder::set(model, "Function", "kStartKeepScores");
    // 40 ahead of the runner and at its height. The runner is not held still in this test, so it
    // meets the jump well within the 240 frames allowed.
    Builder::setPoint(model, "Position", hero->getPositionX() + 40.0f, hero->getPositionY());
    auto* jump = dynamic_cast<KXPObjectAssetScreenJump*>(
        scene->createObject(objectModel(model), 0, sg::SGPoint(0.0f, 0.0f), false));
    ASSERT_NE(jump, nullptr);
    float distanceAtJump = -1.0f;
    ASSERT_TRUE(runUntil(
        [&] {
            // runUntil() asks the condition before each frame, so this keeps the last distance
            // read while "Portals" was still current and stops changing once the controller moves
            // on.
            if (controller->sceneName() == "Portals") {
                distanceAtJump = KXPScoreStore::entry("Portals").distance.current;
            }
            return controller->sceneName() == "World1";
        },
        240));
    frames(30);
    KXPScreenScene* world = runningWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(keyOf(world), "World1");
    EXPECT_EQ(restarts, std::vector<int>({2}));
    // Scores operation 1: the world left is snapshot.
    // The snapshot is taken during the switch: at least the distance seen before it, at most the last.
    const auto& distance = KXPScoreStore::entry("Portals").distance;
    // There is no saved entry until a snapshot is taken, so this has to hold before the entry is
    // read.
    ASSERT_NE(distance.saved, nullptr);
    EXPECT_GT(distance.saved->current, 0.0f);
    EXPECT_GE(distance.saved->current, distanceAtJump);
    // The frame that makes the switch can still add distance, so the snapshot is checked against a
    // range and not against one exact value.
    EXPECT_LE(distance.saved->current, distance.current);
}

} // namespace
