/*
 * Tests the component models first against a table of expected attributes and then through their
 * typed getters and setters. The table test creates each class by name, compares it with its rows,
 * changes it, packs it, reads it back and copies it. The other tests cover what the table cannot
 * show: which attribute a getter reads, how numbers and id texts become integers, when setters
 * notify, and how the polygon of the iso jump and the move enters and leaves the store. There is
 * no fixture, so the tests share one KXModelController that is not cleared between them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeStringList.h"
#include "description/models/components/KXModelComponentCharacterGameplaySettings.h"
#include "description/models/components/KXModelComponentCharacterIcon.h"
#include "description/models/components/KXModelComponentDamage.h"
#include "description/models/components/KXModelComponentDeletionThreshold.h"
#include "description/models/components/KXModelComponentForcedMovement.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/components/KXModelComponentIsoJump.h"
#include "description/models/components/KXModelComponentMotor.h"
#include "description/models/components/KXModelComponentMove.h"
#include "description/models/components/KXModelComponentRotationMapper.h"
#include "description/models/components/KXModelComponentScore.h"
#include "description/models/components/KXModelComponentSlide.h"
#include "description/models/components/KXModelComponentSpawner.h"
#include "description/models/components/KXModelComponentWakeup.h"
#include "description/models/shapes/KXModelCircle.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "tests/description/models/ModelChecks.h"

using namespace kxmodelchecks;

namespace {

// The iso jump's and the move's own polygon: the id right after the component's.
const char* const kOwnPolygon = "next id";

// Expected names and attribute rows of one class. A row may hold kOwnPolygon as its value, which
// can be resolved only once a model exists and its id is known.
struct ClassCase {
    const char* className;
    const char* displayName;
    std::vector<TextRow> rows;
};

const std::vector<ClassCase>& componentCases()
{
    // Built once on first use and then shared, so a test that edits rows must work on a copy.
    // Attribute names are used exactly as they stand, "Froce Min" and "Syncronize Animation"
    // included, because attributes are looked up by the same strings. The move component's "-,-"
    // and "empty" say that no velocity is given, which differs from the motor's "0,0" and "0".
    static const std::vector<ClassCase> cases = {
        {"KXModelComponentCharacterGameplaySettings", "Character Gameplay Settings",
         {{"Max Speed", "KXAttributePoint", "27,0", 0},
          {"Bounce Force", "KXAttributePoint", "0,50", 0},
          {"Jump Force", "KXAttributePoint", "0,0", 0},
          {"Jump Timeout", "KXAttributeFloat", "0.25", 0},
          {"Jump Counter", "KXAttributeFloat", "0", 0},
          {"Ground Threshold", "KXAttributeFloat", "0.01", 0},
          {"Jump From Ground", "KXAttributeBool", "false", 0},
          {"Left Lean Force", "KXAttributeFloat", "0", 0},
          {"Right Lean Force", "KXAttributeFloat", "0", 0},
          {"Platform Friction", "KXAttributeFloat", "0", 0},
          {"Rotation Drag", "KXAttributeFloat", "1", 0},
          {"Air Drag", "KXAttributePoint", "1,1", 0},
          {"Direct Movement", "KXAttributeBool", "false", 0},
          {"Forced Movement", "KXAttributeBool", "true", 0},
          {"Fixed Rotation", "KXAttributeBool", "false", 0},
          {"Image Direction", "KXAttributeBool", "false", 0}}},
        {"KXModelComponentIsoJump", "Ghost Jump",
         {{"Jump Velocity", "KXAttributePoint", "0,50", 0},
          {"Jump Gravity", "KXAttributePoint", "0,100", 0},
          {"Jump Speed", "KXAttributeFloat", "1", 0},
          {"Jump Duration", "KXAttributeFloat", "0.75", 0},
          {"Jump Timeout", "KXAttributeFloat", "0.25", 0},
          {"Jump Count", "KXAttributeFloat", "1", 0},
          {"Continuous Jump", "KXAttributeBool", "false", 0},
          {"Activate On Release", "KXAttributeBool", "false", 0},
          {"Event", "KXAttributeStringList", "", 0},
          {"Syncronize Animation", "KXAttributeBool", "false", 0},
          {"Collision Shape", "KXAttributeShape", kOwnPolygon, 0},
          {"Animation", "KXAttributeAnimation", "none", 0},
          {"Ground", "KXAttributeAnimation", "none", 0},
          {"Jump Sound", "KXAttributeSound", "none", 0},
          {"Double Jump Sound", "KXAttributeSound", "none", 0}}},
        {"KXModelComponentMove", "Advanced Move",
         {{"Collision Shape", "KXAttributeShape", kOwnPolygon, 0},
          {"Animation", "KXAttributeAnimation", "none", 0},
          {"Sound", "KXAttributeSound", "none", 0},
          {"Activate On Release", "KXAttributeBool", "false", 0},
          {"Forced Switch Button", "KXAttributeBool", "false", 0},
          {"Linear Velocity", "KXAttributePoint", "-,-", 0},
          {"Angular Velocity", "KXAttributeFloat", "empty", 0},
          {"Mathematical Operation", "KXAttributeStringList", "", 0},
          {"Event", "KXAttributeStringList", "", 0},
          {"Affected asset", "KXAttributeStringList", "", 0},
          {"Timeout", "KXAttributeFloat", "0", 0}}},
        {"KXModelComponentMotor", "Motor",
         {{"Linear Velocity", "KXAttributePoint", "0,0", 0},
          {"Angular Velocity", "KXAttributeFloat", "0", 0},
          {"Event", "KXAttributeStringList", "", 0},
          {"Linear Multiplier", "KXAttributePoint", "1,1", 0},
          {"Angular Multiplier", "KXAttributeFloat", "1", 0},
          {"Affected asset", "KXAttributeStringList", "", 0}}},
        {"KXModelComponentCharacterIcon", "Character Icon",
         {{"Regular Icon", "KXAttributeAnimation", "none", 0},
          {"Locked Icon", "KXAttributeAnimation", "none", 0},
          {"Selected Icon", "KXAttributeAnimation", "none", 0}}},
        {"KXModelComponentDamage", "Damage",
         {{"Damage", "KXAttributeFloat", "1", 0}, {"Damage delay", "KXAttributeFloat", "0", 0}}},
        {"KXModelComponentDeletionThreshold", "Object Deletion Threshold",
         {{"Back Deletion Threshold", "KXAttributeFloat", "300", 0},
          {"Sides Deletion Threshold", "KXAttributeFloat", "550", 0}}},
        {"KXModelComponentForcedMovement", "Forced Movement",
         {{"Froce Min", "KXAttributeFloat", "3", 0},
          {"Force Max", "KXAttributeFloat", "10", 0},
          {"Force Increase", "KXAttributeFloat", "0.1", 0}}},
        {"KXModelComponentHealth", "Health",
         {{"Taking Damage Anim.", "KXAttributeAnimation", "none", 0},
          {"Taking Damage Sound", "KXAttributeSound", "none", 0},
          {"Death Delay", "KXAttributeFloat", "0", 0},
          {"Health", "KXAttributeFloat", "1", 0},
          {"Lives", "KXAttributeFloat", "1", 0}}},
        {"KXModelComponentRotationMapper", "Rotation Mapper", {{"Animation", "KXAttributeAnimation", "none", 0}}},
        {"KXModelComponentScore", "Score",
         {{"Reset Coins", "KXAttributeBool", "false", 0},
          {"Reset Points", "KXAttributeBool", "false", 0},
          {"Reset Distance", "KXAttributeBool", "false", 0}}},
        {"KXModelComponentSlide", "Slide",
         {{"Collision Shape", "KXAttributeShape", "none", 0},
          {"Animation", "KXAttributeAnimation", "none", 0},
          {"Event", "KXAttributeStringList", "", 0},
          {"Slide Sound", "KXAttributeSound", "none", 0}}},
        {"KXModelComponentSpawner", "Spawner",
         {{"Spawn Rate", "KXAttributeFloat", "1", 1}, {"Spawn Action", "KXAttributeStringList", "", 0}}},
        {"KXModelComponentWakeup", "Wake Up",
         {{"Wake Up", "KXAttributeStringList", "", 0},
          {"Wakeup Distance", "KXAttributeFloat", "0", 0},
          {"Sleep", "KXAttributeStringList", "", 0},
          {"Sleep Distance", "KXAttributeFloat", "0", 0}}},
    };
    return cases;
}

// Gives "name=value" texts for comparing a copy with its source. Shapes are left out because a
// deep copy has a polygon of its own with another id, and "Name" is left out too. The order of the
// attributes is kept, so it has to match as well.
std::vector<std::string> withoutShapes(const KXModel& model)
{
    std::vector<std::string> texts;
    for (const KXBaseAttribute* attribute : model.attributes()) {
        if (attribute->name() != "Name" && dynamic_cast<const KXAttributeShape*>(attribute) == nullptr) {
            texts.push_back(attribute->name() + "=" + valueText(attribute));
        }
    }
    return texts;
}

template <class A>
A* attributeNamed(const KXModel& model, const char* name)
{
    // Null when the name is missing or the attribute is of another class. Callers use the result
    // without a check, so name and class must match the table.
    return dynamic_cast<A*>(model.attribute(name));
}

} // namespace

TEST(Components, EveryClassLoadsNotifiesPacksAndCopies)
{
    KXModelController* store = KXModelController::shared();
    for (const ClassCase& c : componentCases()) {
        SCOPED_TRACE(c.className);
        const std::shared_ptr<KXModel> model = store->createModel(c.className);
        // A failure here ends the whole test, not just this class, because the checks below all
        // need the model.
        ASSERT_TRUE(model);
        EXPECT_STREQ(model->className(), c.className);
        EXPECT_EQ(model->name(), c.displayName);
        EXPECT_TRUE(model->isKindOf(KXModelComponent::staticType()));
        EXPECT_TRUE(model->isKindOf(KXModel::staticType()));
        // The kind check must also be able to say no: a polygon is a model, but no component is a
        // polygon.
        EXPECT_FALSE(model->isKindOf(KXModelPolygon::staticType()));

        std::vector<TextRow> rows = c.rows;
        for (TextRow& row : rows) {
            if (row.value == kOwnPolygon) {
                // The polygon is made together with the component and takes the following id, so a
                // component with id 40 is expected to show "#41".
                row.value = "#" + std::to_string(model->id() + 1);
            }
        }
        expectRows(*model, rows);

        // The rows hold defaults, so they are compared before this call alters the values. The
        // altered texts then serve as the reference for reading back and copying: an attribute
        // lost on the way cannot pass by falling back to its default.
        expectEveryChangeNotifies(*model);
        // Adding a component also registers the polygon it owns, so the store knows that id before
        // the model is packed and read.
        store->addModel(model);
        const std::vector<std::string> changed = valueTexts(*model);

        const std::shared_ptr<KXModel> read = packRoundTrip(*model);
        ASSERT_TRUE(read);
        EXPECT_EQ(valueTexts(*read), changed);

        // Deep and shallow copies have to meet the same checks. Copy and source are compared
        // before the copy is changed, and the source once more afterwards.
        for (bool deep : {true, false}) {
            const std::shared_ptr<KXModel> copy = model->clone(deep, false);
            EXPECT_STREQ(copy->className(), c.className);
            EXPECT_NE(copy->id(), model->id());
            EXPECT_EQ(withoutShapes(*copy), withoutShapes(*model));
            // The copy's attributes are its own: changing them leaves the source alone.
            expectEveryChangeNotifies(*copy);
            EXPECT_EQ(valueTexts(*model), changed);
        }
        // Nothing else clears the store between the classes, so the component is taken out before
        // the next one is made.
        store->removeModel(model);
    }
}

TEST(Components, PlainComponentAndLeavesAnswerTheirKinds)
{
    const std::shared_ptr<KXModelComponentDamage> damage = KXModelComponentDamage::create();
    // The source is a temporary that is released at the end of this line, so the copy has to stand
    // on its own.
    const KXModel::Pointer plain = KXModelComponent::create()->clone(true, false);
    EXPECT_STREQ(plain->className(), "KXModelComponent");
    EXPECT_TRUE(plain->isKindOf(KXModelComponent::staticType()));
    EXPECT_FALSE(plain->isKindOf(KXModelComponentDamage::staticType()));
    EXPECT_TRUE(damage->isKindOf(KXModelComponentDamage::staticType()));
    // The base class can be created and copied in code, but the controller does not list it, and
    // the table above has no entry for it.
    EXPECT_FALSE(KXModelController::shared()->isClassRegistered("KXModelComponent"));
    // Damage has no animation attribute, so the getter has to answer with an empty pointer.
    EXPECT_FALSE(damage->mainAnimation());
}

TEST(Components, GettersReadTheirOwnAttributes)
{
    // Every float gets a value of its own, so a getter reading another attribute shows.
    auto distinct = [](KXModel& model) {
        // The number moves on for each attribute, even one that takes no number, so 1.5, 2.5, 3.5
        // and so on do not repeat within a model. Halves are exact in a float, which allows plain
        // EXPECT_EQ.
        float next = 1.5f;
        for (KXBaseAttribute* attribute : model.attributes()) {
            if (auto* f = dynamic_cast<KXAttributeFloat*>(attribute)) {
                f->setValue(next, true);
                // The move component's angular velocity starts out empty, so the flag is cleared
                // to give each float a real value.
                f->setEmpty(false, true);
            } else if (auto* p = dynamic_cast<KXAttributePoint*>(attribute)) {
                // y gets the negative number, so a getter that mixed up the axes would return a
                // different x.
                p->setValue(sg::SGPoint(next, -next), true);
            } else if (auto* s = dynamic_cast<KXAttributeString*>(attribute)) {
                // A text attribute holds its own name, so event() has to return "Event". String
                // lists are reached here too, through their base class. Bools match none of the
                // casts and keep their defaults.
                s->setValue(attribute->name(), true);
            }
            next += 1.0f;
        }
    };
    auto f = [](const KXModel& model, const char* name) {
        // The expected number is read back from the named attribute and not written down, so the
        // checks do not depend on the attribute's place in the model.
        return attributeNamed<KXAttributeFloat>(model, name)->value();
    };
    auto p = [](const KXModel& model, const char* name) {
        return attributeNamed<KXAttributePoint>(model, name)->value().x;
    };

    const auto settings = KXModelComponentCharacterGameplaySettings::create();
    distinct(*settings);
    EXPECT_EQ(settings->maxSpeed().x, p(*settings, "Max Speed"));
    EXPECT_EQ(settings->bounceForce().x, p(*settings, "Bounce Force"));
    EXPECT_EQ(settings->jumpForce().x, p(*settings, "Jump Force"));
    EXPECT_EQ(settings->airDrag().x, p(*settings, "Air Drag"));
    EXPECT_EQ(settings->jumpTimeout(), f(*settings, "Jump Timeout"));
    EXPECT_EQ(settings->jumpCounter(), f(*settings, "Jump Counter"));
    EXPECT_EQ(settings->groundThreshold(), f(*settings, "Ground Threshold"));
    EXPECT_EQ(settings->leftLeanForce(), f(*settings, "Left Lean Force"));
    EXPECT_EQ(settings->rightLeanForce(), f(*settings, "Right Lean Force"));
    EXPECT_EQ(settings->platformFriction(), f(*settings, "Platform Friction"));
    EXPECT_EQ(settings->rotationDrag(), f(*settings, "Rotation Drag"));
    // The bools still have their defaults, and of these five only "Forced Movement" is true. One
    // of the other four getters reading it by mistake would turn the joined check below true.
    EXPECT_TRUE(settings->forcedMovement());
    EXPECT_FALSE(settings->directMovement() || settings->fixedRotation() || settings->imageDirection() ||
                 settings->jumpFromGround());

    const auto jump = KXModelComponentIsoJump::create();
    distinct(*jump);
    EXPECT_EQ(jump->jumpVelocity().x, p(*jump, "Jump Velocity"));
    EXPECT_EQ(jump->jumpGravity().x, p(*jump, "Jump Gravity"));
    EXPECT_EQ(jump->jumpSpeed(), f(*jump, "Jump Speed"));
    EXPECT_EQ(jump->jumpDuration(), f(*jump, "Jump Duration"));
    EXPECT_EQ(jump->jumpTimeout(), f(*jump, "Jump Timeout"));
    EXPECT_EQ(jump->jumpCount(), f(*jump, "Jump Count"));
    EXPECT_EQ(jump->event(), "Event");

    const auto move = KXModelComponentMove::create();
    distinct(*move);
    EXPECT_EQ(move->linearVelocity().x, p(*move, "Linear Velocity"));
    EXPECT_EQ(move->angularVelocity(), f(*move, "Angular Velocity"));
    EXPECT_EQ(move->timeout(), f(*move, "Timeout"));
    EXPECT_EQ(move->mathematicalOperation(), "Mathematical Operation");
    EXPECT_EQ(move->event(), "Event");

    const auto motor = KXModelComponentMotor::create();
    distinct(*motor);
    EXPECT_EQ(motor->linearVelocity().x, p(*motor, "Linear Velocity"));
    EXPECT_EQ(motor->linearMultiplier().x, p(*motor, "Linear Multiplier"));
    EXPECT_EQ(motor->angularVelocity(), f(*motor, "Angular Velocity"));
    EXPECT_EQ(motor->angularMultiplier(), f(*motor, "Angular Multiplier"));
    EXPECT_EQ(motor->event(), "Event");

    const auto thresholds = KXModelComponentDeletionThreshold::create();
    distinct(*thresholds);
    EXPECT_EQ(thresholds->backDeletionThreshold(), f(*thresholds, "Back Deletion Threshold"));
    EXPECT_EQ(thresholds->sidesDeletionThreshold(), f(*thresholds, "Sides Deletion Threshold"));

    const auto forced = KXModelComponentForcedMovement::create();
    distinct(*forced);
    EXPECT_EQ(forced->forceMin(), f(*forced, "Froce Min"));
    EXPECT_EQ(forced->forceMax(), f(*forced, "Force Max"));
    EXPECT_EQ(forced->forceIncrease(), f(*forced, "Force Increase"));

    const auto wakeup = KXModelComponentWakeup::create();
    distinct(*wakeup);
    EXPECT_EQ(wakeup->wakeUp(), "Wake Up");
    EXPECT_EQ(wakeup->sleep(), "Sleep");
    EXPECT_EQ(wakeup->wakeupDistance(), f(*wakeup, "Wakeup Distance"));
    EXPECT_EQ(wakeup->sleepDistance(), f(*wakeup, "Sleep Distance"));

    const auto slide = KXModelComponentSlide::create();
    distinct(*slide);
    EXPECT_EQ(slide->event(), "Event");
    // Shape and animation start as "none" and distinct sets neither, so both getters give an empty
    // pointer. Unlike the iso jump and the move, a slide makes no polygon of its own.
    EXPECT_FALSE(slide->collisionShape());
    EXPECT_FALSE(slide->mainAnimation());

    const auto spawner = KXModelComponentSpawner::create();
    distinct(*spawner);
    EXPECT_EQ(spawner->spawnRate(), f(*spawner, "Spawn Rate"));
    EXPECT_EQ(spawner->spawnAction(), "Spawn Action");

    const auto score = KXModelComponentScore::create();
    // A bool cannot get a value of its own, so one of the three flags is set and the others stay
    // false. A getter reading a neighbour would then give the wrong answer.
    attributeNamed<KXAttributeBool>(*score, "Reset Points")->setValue(true, true);
    EXPECT_FALSE(score->resetCoins());
    EXPECT_TRUE(score->resetPoints());
    EXPECT_FALSE(score->resetDistance());
}

TEST(Components, NumbersCutToWholeValuesSaturate)
{
    // Fractions are cut toward zero: 2.7 gives 2, -1.9 gives -1, and a health of 0.5 reads as 0.
    // 3e9 is above the int range and stops at 2147483647. The lowest int is written as -2147483647
    // - 1 because 2147483648 does not fit an int, so its negation would not be an int either.
    const struct {
        float value;
        int whole;
    } cases[] = {{2.7f, 2}, {0.5f, 0}, {-1.9f, -1}, {3e9f, 2147483647}, {-3e9f, -2147483647 - 1}};
    const auto damage = KXModelComponentDamage::create();
    const auto health = KXModelComponentHealth::create();
    for (const auto& c : cases) {
        attributeNamed<KXAttributeFloat>(*damage, "Damage")->setValue(c.value, true);
        attributeNamed<KXAttributeFloat>(*health, "Health")->setValue(c.value, true);
        attributeNamed<KXAttributeFloat>(*health, "Lives")->setValue(c.value, true);
        EXPECT_EQ(damage->damage(), c.whole) << c.value;
        EXPECT_EQ(health->health(), c.whole) << c.value;
        EXPECT_EQ(health->lives(), c.whole) << c.value;
    }
}

TEST(Components, OwnSettersNotifyOnlyOnChange)
{
    const auto damage = KXModelComponentDamage::create();
    const auto spawner = KXModelComponentSpawner::create();
    ModelEvents heard;
    damage->addListener(&heard);
    spawner->addListener(&heard);
    damage->setDamage(3);
    damage->setDamage(3);
    damage->setDamageDelay(0.5f);
    damage->setDamageDelay(0.5f);
    spawner->setSpawnRate(1.0f);
    spawner->setSpawnRate(2.0f);
    spawner->setSpawnAction("kShootingSpawning");
    spawner->setSpawnAction("kShootingSpawning");
    // Four of the eight calls change something: damage to 3, delay to 0.5, rate to 2, and the
    // action text. The repeats are silent, and so is setSpawnRate(1.0f), because 1 is already the
    // default.
    EXPECT_EQ(heard.heard.size(), 4u);
    EXPECT_EQ(attributeNamed<KXAttributeFloat>(*damage, "Damage")->value(), 3.0f);
    EXPECT_EQ(damage->damageDelay(), 0.5f);
    EXPECT_EQ(spawner->spawnRate(), 2.0f);
    EXPECT_EQ(spawner->spawnAction(), "kShootingSpawning");
    // The listener is declared after the components and so is destroyed before them. It is taken
    // off both while it still exists.
    damage->removeListener(&heard);
    spawner->removeListener(&heard);
}

TEST(Components, SpawnRateSamplesWithinItsSpread)
{
    const auto spawner = KXModelComponentSpawner::create();
    // Without a spread the sample is the rate itself, here the default 1.
    EXPECT_EQ(spawner->randomSpawnRate(), 1.0f);
    attributeNamed<KXAttributeFloat>(*spawner, "Spawn Rate")->setVariableValue(0.5f, true);
    // A fixed seed makes the values of std::rand repeat from run to run. With a rate of 1 and a
    // spread of 0.5, samples must lie between 0.5 and 1.5, both ends allowed.
    std::srand(7);
    for (int i = 0; i < 200; ++i) {
        const float rate = spawner->randomSpawnRate();
        EXPECT_GE(rate, 0.5f);
        EXPECT_LE(rate, 1.5f);
    }
}

TEST(Components, MoveEmptyAxesAndAffectedAssetIds)
{
    const auto move = KXModelComponentMove::create();
    EXPECT_FALSE(move->hasLinearVelocityX());
    EXPECT_FALSE(move->hasLinearVelocityY());
    EXPECT_FALSE(move->hasAngularVelocity());
    auto* linear = attributeNamed<KXAttributePoint>(*move, "Linear Velocity");
    linear->setValue(sg::SGPoint(2.0f, 0.0f), true);
    linear->setEmptiable(false, true); // clears both empty flags
    linear->setEmptiable(true, true);
    // Making the attribute emptiable again does not bring the empty flags back. y is 0 and still
    // counts as given: the question is whether there is a value, not whether it differs from zero.
    EXPECT_TRUE(move->hasLinearVelocityX());
    EXPECT_TRUE(move->hasLinearVelocityY());
    attributeNamed<KXAttributeFloat>(*move, "Angular Velocity")->setEmpty(false, true);
    EXPECT_TRUE(move->hasAngularVelocity());

    const auto motor = KXModelComponentMotor::create();
    // Leading spaces and a sign are accepted, reading stops at the first character that is not a
    // digit, and a text without digits gives 0. So "  42abc" gives 42 and "-" gives 0. Negative
    // ids come through unchanged, and a number that is too large stops at the highest int. Both
    // components must read each text alike.
    const struct {
        const char* text;
        int id;
    } ids[] = {{"-1", -1}, {"-2", -2}, {"-3", -3}, {"12", 12},      {"  42abc", 42},
               {"+7", 7},  {"", 0},    {"abc", 0}, {"-", 0},        {"99999999999", 2147483647}};
    for (const auto& c : ids) {
        attributeNamed<KXAttributeStringList>(*move, "Affected asset")->setValue(c.text, true);
        attributeNamed<KXAttributeStringList>(*motor, "Affected asset")->setValue(c.text, true);
        EXPECT_EQ(move->affectedAssetId(), c.id) << c.text;
        EXPECT_EQ(motor->affectedAssetId(), c.id) << c.text;
    }
}

TEST(Components, OwnPolygonTakesTheNextIdAndLeavesWhenLoadingNamesAnother)
{
    KXModelController* store = KXModelController::shared();
    // The steps build on each other: the shape is first the component's own polygon, then a circle
    // named by a map, then nothing, and then the circle again, which a dictionary leaves in place.
    for (const char* className : {"KXModelComponentIsoJump", "KXModelComponentMove"}) {
        SCOPED_TRACE(className);
        const std::shared_ptr<KXModel> component = store->createModel(className);
        auto* shape = attributeNamed<KXAttributeShape>(*component, "Collision Shape");
        // This pointer keeps the polygon alive, so its id can still be asked for after it has left
        // the store.
        const std::shared_ptr<KXModelPolygon> own = shape->value();
        ASSERT_TRUE(own);
        EXPECT_EQ(own->id(), component->id() + 1);
        EXPECT_TRUE(own->isEmpty());
        EXPECT_STREQ(own->className(), "KXModelPolygon");
        EXPECT_EQ(own->references(), std::vector<KXBaseAttribute*>{shape});
        // Component and polygon use up exactly two ids: with 40 and 41 taken, the next model gets
        // 42. The check works only while nothing else has been created in between.
        EXPECT_EQ(KXModelPolygon::create()->id(), component->id() + 2);
        store->addModel(component);
        EXPECT_EQ(store->getModel(own->id()), own) << "registered with its component";

        // The entry names a circle: the own polygon leaves the store.
        const std::shared_ptr<KXModelCircle> circle = store->createModel<KXModelCircle>();
        // The names put into the maps below have to be in the key table first. Those used inside a
        // reference are added to a copy of the table, which is then installed as a whole; emplace
        // leaves a name that is already there as it is.
        installKeysOf(*component);
        KXKeyTable keys = KXMessagePackKeys::keys();
        keys.emplace("value", 900);
        keys.emplace("connectedModelId", 901);
        keys.emplace("attributeName", 902);
        KXMessagePackKeys::setKeys(keys);
        const ReadMap naming = packed([&](KXMessagePackMap& map) {
            // The inner map uses the zone of the outer one, so its data lives as long as the map
            // that holds it.
            KXMessagePackMap inner(map.zone());
            inner.put("value", static_cast<unsigned>(circle->id()));
            map.put("Collision Shape", inner);
        });
        // The entry holds just an id, so the circle has to be known to the controller for the
        // component to find it.
        component->unpackConnections(naming.map);
        EXPECT_EQ(shape->value(), circle);
        EXPECT_FALSE(store->getModel(own->id()));

        // Without "value" the reference clears and the circle leaves too.
        const ReadMap without =
            packed([&](KXMessagePackMap& map) { map.put("Collision Shape", KXMessagePackMap(map.zone())); });
        // In a map, a present entry without "value" means no shape. The dictionary form further
        // down behaves differently, so the two ways of loading cannot be swapped freely.
        component->unpackConnections(without.map);
        EXPECT_FALSE(shape->value());
        EXPECT_FALSE(store->getModel(circle->id()));

        // The dictionary form with an empty "value" keeps the reference (and the polygon).
        shape->setValue(circle, true);
        // The circle left the store in the step before, so it is added again to let the last check
        // see whether the store keeps it.
        store->addModel(circle);
        sg::SGDictionary* dictionary = sg::SGDictionary::create();
        sg::SGDictionary* entry = sg::SGDictionary::create();
        entry->setObject(sg::SGString::create(""), "value");
        dictionary->setObject(entry, "Collision Shape");
        component->initConnectionWithDictionary(dictionary);
        EXPECT_EQ(shape->value(), circle);
        EXPECT_EQ(store->getModel(circle->id()), circle);
        store->removeModel(component);
    }
}

TEST(Components, CopiesCloneTheOutlineAndStartWithOneLife)
{
    KXModelController* store = KXModelController::shared();
    const auto jump = KXModelComponentIsoJump::create();
    store->addModel(jump);
    // The polygon starts out empty, so one point is enough to tell a copied outline from a newly
    // made one.
    jump->collisionShape()->addPoint(sg::SGPoint(1.0f, 2.0f), true);
    const auto copy = std::static_pointer_cast<KXModelComponentIsoJump>(jump->clone(true, true));
    ASSERT_TRUE(copy->collisionShape());
    EXPECT_NE(copy->collisionShape(), jump->collisionShape());
    EXPECT_EQ(copy->collisionShape()->points().size(), 1u);
    // With true as the second argument the copy is registered as well, and its polygon with it,
    // each under its new id.
    EXPECT_EQ(store->getModel(copy->collisionShape()->id()), copy->collisionShape());
    EXPECT_EQ(store->getModel(copy->id()), copy);

    const auto health = KXModelComponentHealth::create();
    EXPECT_EQ(health->livesLeft, 1);
    // 0 differs from the starting value, so the 1 in the copy shows that livesLeft starts over and
    // is not carried across. It is a plain field, separate from the "Lives" attribute.
    health->livesLeft = 0;
    const auto healthCopy = std::static_pointer_cast<KXModelComponentHealth>(health->clone(true, false));
    EXPECT_EQ(healthCopy->livesLeft, 1);
}

TEST(Components, GettersOfMembersACopyLeftEmptyAnswerTheDefaults)
{
    // A source whose attributes were renamed gives a copy with every member empty.
    auto renamed = [](KXModel& model) {
        for (KXBaseAttribute* attribute : model.attributes()) {
            // A copy finds its attributes by name, so after "Max Speed" has become "Max Speed old"
            // the lookup fails and the member stays empty.
            if (attribute->name() != "Name") {
                attribute->setName(attribute->name() + " old", true);
            }
        }
    };
    const auto settings = KXModelComponentCharacterGameplaySettings::create();
    renamed(*settings);
    const auto settingsCopy =
        std::static_pointer_cast<KXModelComponentCharacterGameplaySettings>(settings->clone(false, false));
    // The getters answer 27, 0.01 and true, the same defaults as in the table, although there is
    // no attribute to read. A changed default has to be changed in both places.
    EXPECT_EQ(settingsCopy->maxSpeed().x, 27.0f);
    EXPECT_EQ(settingsCopy->groundThreshold(), 0.01f);
    EXPECT_TRUE(settingsCopy->forcedMovement());

    const auto jump = KXModelComponentIsoJump::create();
    renamed(*jump);
    const auto jumpCopy = std::static_pointer_cast<KXModelComponentIsoJump>(jump->clone(false, false));
    EXPECT_EQ(jumpCopy->jumpCount(), 1.0f);
    EXPECT_EQ(jumpCopy->event(), "");
    EXPECT_FALSE(jumpCopy->collisionShape());
    EXPECT_FALSE(jumpCopy->mainAnimation());

    const auto move = KXModelComponentMove::create();
    renamed(*move);
    const auto moveCopy = std::static_pointer_cast<KXModelComponentMove>(move->clone(false, false));
    // A missing attribute reads like an empty one: no velocity is given, and the asset id is 0.
    EXPECT_FALSE(moveCopy->hasLinearVelocityX());
    EXPECT_EQ(moveCopy->affectedAssetId(), 0);

    const auto damage = KXModelComponentDamage::create();
    renamed(*damage);
    const auto damageCopy = std::static_pointer_cast<KXModelComponentDamage>(damage->clone(false, false));
    EXPECT_EQ(damageCopy->damage(), 1);
    damageCopy->setDamage(5); // nothing to set
    // The 5 is dropped: the setter creates no attribute in place of the missing one, and the
    // getter goes on answering its default.
    EXPECT_EQ(damageCopy->damage(), 1);

    const auto spawner = KXModelComponentSpawner::create();
    renamed(*spawner);
    const auto spawnerCopy = std::static_pointer_cast<KXModelComponentSpawner>(spawner->clone(false, false));
    // Without the attribute there is no spread either, so the sample is exactly 1.
    EXPECT_EQ(spawnerCopy->randomSpawnRate(), 1.0f);

    const auto health = KXModelComponentHealth::create();
    renamed(*health);
    const auto healthCopy = std::static_pointer_cast<KXModelComponentHealth>(health->clone(false, false));
    EXPECT_EQ(healthCopy->health(), 1);
    EXPECT_EQ(healthCopy->lives(), 1);
    EXPECT_FALSE(healthCopy->takingDamageSound());
}
