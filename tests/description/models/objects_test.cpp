/*
 * Checks placed objects: those that show an asset, those that refer to another object, units with
 * optional components, layers, and unlockers. Most values are not stored in the object but read
 * through its asset, reference or child component, so the tests change the far end and read
 * through the object, then take the far end away and expect defaults. Copies share assets and
 * references but get components of their own when cloned deeply. The unlocker tests use a
 * recording service in place of a real one and compare the calls in order. Tests that depend on
 * the store's contents clear it first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "description/attributes/KXAttributeAsset.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeObjectAsset.h"
#include "description/attributes/KXAttributeShape.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/components/KXModelComponentSpawner.h"
#include "description/models/components/KXModelComponentWakeup.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectBackground.h"
#include "description/models/objects/KXModelObjectGroup.h"
#include "description/models/objects/KXModelObjectInstance.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/objects/KXModelObjectLockButton.h"
#include "description/models/objects/KXModelObjectUnlocker.h"
#include "description/models/objects/KXUnlockServices.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/shapes/KXModelCircle.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/KXModelController.h"
#include "description/store/KXModelListener.h"
#include "tests/description/models/ModelChecks.h"

using namespace kxmodelchecks;

namespace {

KXModelController* store()
{
    return KXModelController::shared();
}

// Collects the names of changed attributes in order, so that a test sees both which attribute
// reported and how often. The other callbacks are empty because only attribute changes are
// examined.
class ChangeCounter : public KXModelListener {
public:
    void modelChanged(const std::shared_ptr<KXModel>&) override {}
    void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind) override { changed.push_back(attribute->name()); }
    void childAdded(const std::shared_ptr<KXModel>&, const std::shared_ptr<KXModel>&) override {}
    void childRemoved(const std::shared_ptr<KXModel>&, const std::shared_ptr<KXModel>&) override {}
    void allChildrenRemoved(const std::shared_ptr<KXModel>&) override {}
    std::vector<std::string> changed;
};

// Clones without registering the copy and casts it back unchecked, which relies on clone()
// returning the class of its source. Children are copied only on request.
template <class T>
std::shared_ptr<T> copyOf(const std::shared_ptr<T>& model, bool deep = false)
{
    return std::static_pointer_cast<T>(model->clone(deep, false));
}

} // namespace

TEST(AssetObjectModel, AssetReferenceAndForwarding)
{
    store()->clear();
    const std::shared_ptr<KXModelObjectAsset> object = KXModelObjectAsset::create();
    EXPECT_EQ(object->name(), "");
    expectTrailingAttributes(*object, {{"Hidden", "KXAttributeBool", 0}, {"Asset", "KXAttributeAsset", 0}});
    // Without an asset each forwarded read must give an empty result instead of following a null
    // pointer.
    EXPECT_FALSE(object->asset());
    EXPECT_FALSE(object->idleSound());
    EXPECT_FALSE(object->mainAnimation());
    EXPECT_FALSE(object->collisionShape());
    EXPECT_FALSE(object->hasValidCollisionShape());

    // Setting reports once; the same asset again reports nothing.
    const std::shared_ptr<KXModelAssetObstacle> obstacle = KXModelAssetObstacle::create();
    ChangeCounter counter;
    object->addListener(&counter);
    object->setAsset(obstacle);
    object->setAsset(obstacle);
    EXPECT_EQ(counter.changed, std::vector<std::string>{"Asset"});
    // The object was given the address of a local listener, so it is taken off as soon as the
    // count is checked. Later changes in this test then do not reach it.
    object->removeListener(&counter);
    EXPECT_EQ(object->asset(), obstacle);

    // The shape is the asset's; valid only with enough distinct vertices at the object's scale.
    const std::shared_ptr<KXModelPolygon> shape = KXModelPolygon::create();
    // The shape is set on the asset after the asset was assigned, so the object has to look it up
    // on each call. A polygon without points is returned as a shape but is not a valid one.
    ensureAttribute<KXAttributeShape>(*obstacle, "Collision Shape")->setValue(shape, true);
    EXPECT_EQ(object->collisionShape(), shape);
    EXPECT_FALSE(object->hasValidCollisionShape());
    shape->addRectangle(sg::SGSize(20.0f, 20.0f), sg::SGPoint(), true);
    EXPECT_TRUE(object->hasValidCollisionShape());
    // The scale is applied when the shape is checked; the polygon itself is unchanged. 20 points
    // times 0.04 gives edges of 0.8 points, so neighbouring corners count as one and too few
    // remain.
    static_cast<KXAttributePoint*>(object->attribute("Scale"))->setValue(sg::SGPoint(0.04f, 0.04f), true);
    EXPECT_FALSE(object->hasValidCollisionShape()) << "0.8 point edges are below the 0.05 m weld distance";

    // A copy shares the asset; a connections entry without "value" clears it.
    const std::shared_ptr<KXModelObjectAsset> copy = copyOf(object);
    EXPECT_EQ(copy->asset(), obstacle);
    installKeysOf({copy.get()});
    // The zone is declared before the map built on it, so it is destroyed after it.
    msgpack::zone zone;
    KXMessagePackMap empty(zone);
    // An empty map is read as a connection that was saved without an asset. It clears the copy
    // alone; the source keeps its own reference to the shared asset.
    copy->attribute("Asset")->unpackConnections(empty);
    EXPECT_FALSE(copy->asset());
    EXPECT_EQ(object->asset(), obstacle);
}

TEST(AssetObjectModel, TypedAccessNeedsTheExactAssetClass)
{
    const std::shared_ptr<KXModelAssetPowerup> powerup = KXModelAssetPowerup::create();
    const std::shared_ptr<KXModelSound> sound = KXModelSound::create();
    ensureAttribute<KXAttributeSound>(*powerup, "Idle Sound")->setValue(sound, true);
    // Whole-number reads cut towards zero and stop at the int limits: 99.9 gives 99, -0.5 gives 0
    // and -3.9 gives -3. Converting a float outside the int range is undefined in C++, so the rows
    // with 1e20 require the getter to limit the value first. The lowest int is written as a
    // subtraction because 2147483648 does not fit a 32-bit int literal.
    const struct {
        const char* name;
        float value;
        int whole;
    } chances[] = {
        {"Appearance Chance", 99.9f, 99},
        {"Appearance Chance", -0.5f, 0},
        {"Appearance Chance", 1e20f, 2147483647},
        {"Appearance Chance", -1e20f, -2147483647 - 1},
        {"Reward Points", 12.7f, 12},
        {"Reward Coins", -3.9f, -3},
    };
    const std::shared_ptr<KXModelObjectAssetPowerup> object = KXModelObjectAssetPowerup::create();
    object->setAsset(powerup);
    ASSERT_EQ(object->assetPowerup(), powerup);
    EXPECT_EQ(object->idleSound(), sound);
    for (const auto& c : chances) {
        // The value is changed on the powerup after it was assigned, so a getter that had kept an
        // earlier value would fail from the second row on.
        ensureAttribute<KXAttributeFloat>(*powerup, c.name)->setValue(c.value, true);
        // Picks the getter that belongs to the attribute name of the row; the name is made a
        // std::string so that the text is compared and not the pointer.
        const int read = std::string(c.name) == "Appearance Chance"
            ? object->appearanceChance()
            : (std::string(c.name) == "Reward Points" ? object->rewardPoints() : object->rewardCoins());
        EXPECT_EQ(read, c.whole) << c.name << " " << c.value;
    }

    // Another exact class gives empty typed access and safe defaults.
    object->setAsset(KXModelAssetCharacter::create());
    EXPECT_FALSE(object->assetPowerup());
    EXPECT_FALSE(object->idleSound());
    EXPECT_EQ(object->appearanceChance(), 0);
    EXPECT_EQ(object->powerupType(), "");

    const std::shared_ptr<KXModelAssetCharacter> character = KXModelAssetCharacter::create();
    ensureAttribute<KXAttributeFloat>(*character, "Camera Shake")->setValue(2.5f, true);
    const std::shared_ptr<KXModelObjectAssetCharacter> placed = KXModelObjectAssetCharacter::create();
    placed->setAsset(character);
    EXPECT_EQ(placed->assetCharacter(), character);
    EXPECT_EQ(placed->cameraShake(), 2.5f);
    // The shake value of 2.5 belongs to the character asset, so replacing that asset by an
    // obstacle brings the read back to 0.
    placed->setAsset(KXModelAssetObstacle::create());
    EXPECT_FALSE(placed->assetCharacter());
    EXPECT_EQ(placed->cameraShake(), 0.0f);
    EXPECT_FALSE(placed->defaultAnimation());
}

TEST(InstanceModel, ForwardsToTheReferencedObject)
{
    const std::shared_ptr<KXModelObjectInstance> instance = KXModelObjectInstance::create();
    expectTrailingAttributes(*instance, {{"Hidden", "KXAttributeBool", 0}, {"Reference", "KXAttributeObjectAsset", 0}});
    EXPECT_FALSE(instance->reference());
    EXPECT_FALSE(instance->hasSpawner());
    // An instance without a reference reports a rate of 0, unlike a unit without a spawner, which
    // reports 1.
    EXPECT_EQ(instance->spawnRate(), 0.0f);
    EXPECT_EQ(instance->defaultSize(1.0f).width, 100.0f);
    EXPECT_FALSE(instance->collisionShape());

    const std::shared_ptr<KXModelObjectAssetUnit> unit = KXModelObjectAssetUnit::create();
    unit->addChild(KXModelComponentSpawner::create(), true);
    static_cast<KXAttributeObjectAsset*>(instance->attribute("Reference"))->setValue(unit, true);
    EXPECT_EQ(instance->reference(), unit);
    // The spawner is a child of the unit and not of the instance, so the answer comes through the
    // reference.
    EXPECT_TRUE(instance->hasSpawner());
    // The reference is not a child, so a copied instance points to the same unit and does not
    // duplicate it.
    EXPECT_EQ(copyOf(instance)->reference(), unit);
}

TEST(UnitModel, InsertedChoicesAndDefaults)
{
    const std::shared_ptr<KXModelObjectAssetUnit> unit = KXModelObjectAssetUnit::create();
    const std::vector<std::string> names = attributeNames(*unit);
    // Guards the iterator range below: begin() + 3 would run past the end of a shorter list.
    ASSERT_GE(names.size(), 3u);
    // The two choices stand before the inherited "Name", not at the end with the unit's other
    // attributes. Code that goes by attribute position must take this shift into account.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"Object Type", "Movement Type", "Name"}));
    EXPECT_STREQ(unit->attribute("Object Type")->className(), "KXAttributeStringList");
    EXPECT_STREQ(unit->attribute("Movement Type")->className(), "KXAttributeStringList");
    expectTrailingAttributes(*unit, {
                                        {"Asset", "KXAttributeAsset", 0},
                                        {"Linear Velocity", "KXAttributePoint", 1},
                                        {"Angular Velocity", "KXAttributeFloat", 1},
                                        {"Collision Type", "KXAttributeStringList", 0},
                                        {"Destroy Type", "KXAttributeStringList", 0},
                                    });
    // The joined text is empty only if all four choices are, so one check covers them.
    EXPECT_EQ(unit->objectType() + unit->movementType() + unit->collisionType() + unit->destroyType(), "");
    EXPECT_EQ(unit->linearVelocity().x, 0.0f);
    EXPECT_EQ(unit->angularVelocity(), 0.0f);
    EXPECT_FALSE(unit->hasSpawner());
    // With no spawner or wakeup component the getters answer with fixed defaults: rate 1,
    // "kNoWakeup", "kNoSleep" and zero distances.
    EXPECT_EQ(unit->spawnRate(), 1.0f);
    EXPECT_EQ(unit->wakeUp(), "kNoWakeup");
    EXPECT_EQ(unit->sleep(), "kNoSleep");
    EXPECT_EQ(unit->wakeupDistance() + unit->sleepDistance(), 0.0f);
    EXPECT_EQ(unit->spawnAction(), "");
    unit->setSpawnAction("kPermanentSpawning");
    unit->setSpawnRate(3.0f);
    EXPECT_EQ(unit->spawnAction(), "") << "no spawner: the setters do nothing";
    EXPECT_FALSE(unit->assetObstacle());
    EXPECT_FALSE(unit->idleSound());

    // The two inserted attributes are read and written like the others, and copied.
    const std::shared_ptr<KXModelObjectAssetUnit> target = KXModelObjectAssetUnit::create();
    // The target is a second, fresh unit, so anything it holds afterwards came from reading and
    // not from its own setup.
    expectRoundTrip(*unit, *target);
    expectCopyWritesTheSame(*unit);
}

TEST(UnitModel, ObjectTypePresets)
{
    struct Preset {
        const char* type;
        const char* collision;
        const char* destroy;
        const char* movement;
        float velocityX;
    };
    // What a unit should hold after its type is chosen. A velocity of 5 means that the preset left
    // the starting value alone; the two bullet types replace it, with -20 and 20 along x. The last
    // row is a text without a preset and must change nothing.
    const Preset presets[] = {
        {"kDecorationObjectType", "kNoCollision", "kDestroyNo", "kMovementLinear", 5.0f},
        {"kPlatformObjectType", "kCharacterCollision", "kDestroyNo", "kMovementLinear", 5.0f},
        {"kPhysicsObjectType", "kCharacterCollision", "kDestroyNo", "kMovementPhysics", 5.0f},
        {"kEnemyObjectType", "kCharacterCollision", "kDestroyCollision", "kMovementLinear", 5.0f},
        {"kBulletObjectType", "kNoCollision", "kDestroyCollision", "kMovementLinear", -20.0f},
        {"kBulletCharacterObjectType", "kNoCollision", "kDestroyEnemyCollision", "kMovementLinear", 20.0f},
        {"kWheelObjectType", "kCharacterCollision", "kDestroyNo", "kMovementPhysics", 5.0f},
        {"kSomethingElse", "old", "old", "old", 5.0f},
    };
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.type);
        const std::shared_ptr<KXModelObjectAssetUnit> unit = KXModelObjectAssetUnit::create();
        // The starting values differ from every preset, so a field that was skipped can be told
        // from one that was written.
        unit->setCollisionType("old");
        unit->setDestroyType("old");
        unit->setMovementType("old");
        unit->setLinearVelocity(sg::SGPoint(5.0f, 6.0f));
        static_cast<KXAttributeFloat*>(unit->attribute("Angular Velocity"))->setValue(7.0f, true);
        // The false makes this a reporting set, which is what applies the preset. It has to come
        // after the starting values, or these would overwrite what the preset wrote.
        static_cast<KXAttributeStringList*>(unit->attribute("Object Type"))->setValue(p.type, false);
        EXPECT_EQ(unit->collisionType(), p.collision);
        EXPECT_EQ(unit->destroyType(), p.destroy);
        EXPECT_EQ(unit->movementType(), p.movement);
        EXPECT_EQ(unit->linearVelocity().x, p.velocityX);
        // Derived from the table: a bullet row is one whose x velocity is not the starting 5. For
        // "kBulletObjectType" the velocity goes from (5, 6) to (-20, 0) and the angular velocity
        // from 7 to 0; other rows keep 6 and 7.
        const bool bullet = p.velocityX != 5.0f;
        EXPECT_EQ(unit->linearVelocity().y, bullet ? 0.0f : 6.0f);
        EXPECT_EQ(unit->angularVelocity(), bullet ? 0.0f : 7.0f);
    }

    // Silent sets, loading and other attributes never apply a preset.
    const std::shared_ptr<KXModelObjectAssetUnit> unit = KXModelObjectAssetUnit::create();
    static_cast<KXAttributeStringList*>(unit->attribute("Object Type"))->setValue("kEnemyObjectType", true);
    // The text of a type preset is given to a different attribute. A preset chosen by text alone
    // would now set the destroy type to "kDestroyCollision"; it has to stay empty.
    unit->setCollisionType("kEnemyObjectType");
    EXPECT_EQ(unit->destroyType(), "");
    EXPECT_EQ(unit->movementType(), "");
}

TEST(UnitModel, ComponentLinksAndSpawnerSwitch)
{
    store()->clear();
    const std::shared_ptr<KXModelObjectAssetUnit> unit = KXModelObjectAssetUnit::create();
    // Switching on creates the component, adds it as a child and registers it, although the unit
    // itself was not put in the store.
    unit->setSpawnerEnabled(true);
    const std::shared_ptr<KXModelComponentSpawner> first = unit->spawner();
    ASSERT_TRUE(first);
    EXPECT_EQ(store()->getModel(first->id()), first);
    // Switching on twice keeps the existing spawner; a second child would leave it open which one
    // the unit links.
    unit->setSpawnerEnabled(true);
    EXPECT_EQ(unit->spawner(), first);
    EXPECT_EQ(unit->children().size(), 1u);

    // The rate lives in the component: the getter sees a value set there directly, and
    // setSpawnRate, ignored without a spawner, takes effect now that there is one.
    ensureAttribute<KXAttributeFloat>(*first, "Spawn Rate")->setValue(2.0f, true);
    EXPECT_EQ(unit->spawnRate(), 2.0f);
    unit->setSpawnRate(4.0f);
    EXPECT_EQ(unit->spawnRate(), 4.0f);

    unit->setSpawnerEnabled(false);
    EXPECT_FALSE(unit->hasSpawner());
    EXPECT_TRUE(unit->children().empty());
    EXPECT_EQ(store()->getModel(first->id()), first) << "a removed spawner stays registered";
    // Switching on again makes a new spawner, even though the old one can still be found in the
    // store. Settings such as the rate of 4 stay with the old component.
    unit->setSpawnerEnabled(true);
    EXPECT_NE(unit->spawner(), first);

    const std::shared_ptr<KXModelComponentWakeup> wakeup = KXModelComponentWakeup::create();
    ensureAttribute<KXAttributeStringList>(*wakeup, "Wake Up")->setValue("kTimeBasedWakeup", true);
    unit->addChild(wakeup, true);
    EXPECT_EQ(unit->wakeUp(), "kTimeBasedWakeup");
    // The deep copy must link its own children; its wakeup differs from the source's, so the
    // removal below does not affect it.
    const std::shared_ptr<KXModelObjectAssetUnit> deep = copyOf(unit, true);
    ASSERT_TRUE(deep->wakeup());
    EXPECT_NE(deep->wakeup(), wakeup);
    EXPECT_TRUE(deep->hasSpawner());
    // Removing all children at once has to clear the links as well, just as removing a single
    // child does.
    unit->removeAllChildren(true);
    EXPECT_FALSE(unit->wakeup());
    EXPECT_FALSE(unit->hasSpawner());
}

TEST(LayerModels, BackgroundGroupAndLoadingBar)
{
    store()->clear();
    const std::shared_ptr<KXModelObjectBackground> background = KXModelObjectBackground::create();
    EXPECT_EQ(background->name(), "Untitled");
    expectTrailingAttributes(*background, {
                                              {"Hidden", "KXAttributeBool", 0},
                                              {"Image", "KXAttributeSprite", 0},
                                              {"Speed", "KXAttributeFloat", 0},
                                              {"Tiling Offset", "KXAttributeFloat", 0},
                                              {"Fixed Rotation", "KXAttributeBool", 0},
                                          });
    EXPECT_FALSE(background->mainAnimation());
    EXPECT_EQ(background->defaultSize(0.0f).width, 100.0f);

    const std::shared_ptr<KXModelObjectGroup> group = KXModelObjectGroup::create();
    EXPECT_EQ(group->name(), "My Group Layer");
    expectTrailingAttributes(*group, {
                                         {"Hidden", "KXAttributeBool", 0},
                                         {"Auto Depth Sorting", "KXAttributeBool", 0},
                                         {"Sort Direction", "KXAttributeStringList", 0},
                                         {"Sort Order", "KXAttributeStringList", 0},
                                     });
    EXPECT_EQ(group->defaultSize(0.0f).height, 100.0f);
    // The count follows each way of changing the members: one character added, one inserted in
    // front and a unit that does not count give 2, and removing the first gives 1.
    const std::shared_ptr<KXModelObjectAssetCharacter> first = KXModelObjectAssetCharacter::create();
    group->addChild(first, true);
    group->insertChild(KXModelObjectAssetCharacter::create(), 0, true);
    group->addChild(KXModelObjectAssetUnit::create(), true);
    EXPECT_EQ(group->characterCount(), 2);
    group->removeChild(first, true);
    EXPECT_EQ(group->characterCount(), 1);
    // Cloning a group leaves out its members, so the copy must start at 0 and not take over the
    // source's count of 1.
    EXPECT_EQ(copyOf(group)->characterCount(), 0);
    group->removeAllChildren(true);
    EXPECT_EQ(group->characterCount(), 0);

    const std::shared_ptr<KXModelObjectLoadingBar> bar = KXModelObjectLoadingBar::create();
    EXPECT_EQ(bar->name(), "Loading Bar");
    // The loading bar adds no attributes of its own behind "Hidden".
    EXPECT_EQ(bar->attributes().back()->name(), "Hidden");
    EXPECT_EQ(bar->defaultSize(0.0f).width, 100.0f);

    // These classes are created from their names, the way the store makes a model when the type is
    // known only as text, and then written, read back and copied.
    for (const char* name : {"KXModelObjectBackground", "KXModelObjectGroup", "KXModelObjectLoadingBar",
                             "KXModelObjectAsset", "KXModelObjectInstance", "KXModelObjectUnlocker"}) {
        SCOPED_TRACE(name);
        const KXModel::Pointer source = store()->createModel(name);
        const KXModel::Pointer target = store()->createModel(name);
        expectRoundTrip(*source, *target);
        expectCopyWritesTheSame(*source);
    }
}

namespace {

// Stands in for the game's unlock services. Calls that change something are logged in order, while
// the section ids are answered from two fields that a test sets; 0 means that there is no such
// section.
class RecordingUnlocks : public KXUnlockServices {
public:
    void unlockCharacter(int index) override { log.push_back("character " + std::to_string(index)); }
    void saveProgress() override { log.push_back("save"); }
    std::uint32_t startSectionId() override { return start; }
    // No section follows the missing one: an id of 0 gives 0 even when next is set.
    std::uint32_t nextSectionId(std::uint32_t id) override { return id == 0 ? 0 : next; }
    void unlockName(const std::string& name) override { log.push_back("unlock " + name); }
    std::uint32_t start = 0;
    std::uint32_t next = 0;
    std::vector<std::string> log;
};

// Builds an unlocker outside the store with both choices set silently, so that nothing but the two
// unlock calls can act on them.
std::shared_ptr<KXModelObjectUnlocker> unlocker(const std::string& type, const std::string& object)
{
    const std::shared_ptr<KXModelObjectUnlocker> model = KXModelObjectUnlocker::create();
    static_cast<KXAttributeStringList*>(model->attribute("Unlock Type"))->setValue(type, true);
    static_cast<KXAttributeStringList*>(model->attribute("Object"))->setValue(object, true);
    return model;
}

} // namespace

TEST(UnlockerModel, UnlocksCharactersAndLockButtons)
{
    // The unlock index is a character's place among those in the store, so characters left by an
    // earlier test would shift the numbers expected below.
    store()->clear();
    // The name "Bob" is used twice on purpose: the characters get indexes 0, 1 and 2, and
    // unlocking by name must reach both 0 and 2.
    for (const char* name : {"Bob", "Ann", "Bob"}) {
        store()->createModel<KXModelAssetCharacter>(name);
    }
    // Each button leads to the section whose id is written in "Scene" as decimal text. The
    // button's name, not the id, is what gets unlocked.
    for (const auto& button : std::vector<std::pair<const char*, const char*>>{{"Door 7", "7"}, {"Door 9", "9"}}) {
        const std::shared_ptr<KXModelObjectLockButton> lock = store()->createModel<KXModelObjectLockButton>(button.first);
        ensureAttribute<KXAttributeStringList>(*lock, "Destination")->setValue("kSceneDestination", true);
        ensureAttribute<KXAttributeStringList>(*lock, "Scene")->setValue(button.second, true);
    }

    const std::shared_ptr<KXModelObjectUnlocker> fresh = KXModelObjectUnlocker::create();
    EXPECT_EQ(fresh->name(), "Unlock");
    expectTrailingAttributes(*fresh, {{"Unlock Type", "KXAttributeStringList", 0}, {"Object", "KXAttributeStringList", 0}});
    EXPECT_EQ(fresh->defaultSize(0.0f).width, 60.0f);

    // Each row gives the unlocker's two choices, the section ids the service answers with, and the
    // calls expected. For "kUnlockNext" with start 7 and next 9, the id after 7 is 9, the button
    // with scene "9" is "Door 9", and its name is unlocked. If either id is 0, nothing happens.
    // Any other text, such as "Secret", is unlocked as a name without looking at sections, but an
    // empty one is ignored. Each unlocked character is followed by its own save.
    const struct {
        const char* type;
        const char* object;
        std::uint32_t start;
        std::uint32_t next;
        std::vector<std::string> log;
    } cases[] = {
        {"kCharacterUnlock", "Bob", 7, 9, {"character 0", "save", "character 2", "save"}},
        {"kCharacterUnlock", "Nobody", 7, 9, {}},
        {"kCharacterUnlock", "", 7, 9, {}},
        {"kButtonUnlock", "", 7, 9, {}},
        {"kButtonUnlock", "kUnlockCurrent", 7, 9, {"unlock Door 7"}},
        {"kButtonUnlock", "kUnlockNext", 7, 9, {"unlock Door 9"}},
        {"kButtonUnlock", "kUnlockNext", 7, 0, {}},
        {"kButtonUnlock", "kUnlockCurrent", 0, 9, {}},
        {"kButtonUnlock", "Secret", 0, 0, {"unlock Secret"}},
        {"kSomething", "Bob", 7, 9, {}},
    };
    for (const auto& c : cases) {
        // A new recorder for each row keeps the log from running on into the next.
        RecordingUnlocks services;
        services.start = c.start;
        services.next = c.next;
        const std::shared_ptr<KXModelObjectUnlocker> model = unlocker(c.type, c.object);
        // Both calls are made for every row, so the one that does not match the unlock type must
        // leave the log alone. With "kCharacterUnlock" and "Bob", a button call that ignored the
        // type would add "unlock Bob".
        model->unlockCharacter(services);
        model->unlockLockButtons(services);
        EXPECT_EQ(services.log, c.log) << c.type << " " << c.object << " " << c.start << " " << c.next;
    }
}
