/*
 * Creates each kind of button model, writes its attributes by name and reads them back through the
 * typed getters. Row constants are joined into the attribute list expected of a class and handed
 * to checkClass, while the later tests change single attributes through setText and setFloat and
 * then read ids, amounts, targets or intervals. Several expectations are repeated on copies made
 * with clone. The tests share one KXModelController, and the screens registered there decide how a
 * "Back To" text is read, so the fixture empties it around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAnimationCurve.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectButtonCharacterUnlock.h"
#include "description/models/objects/KXModelObjectButtonControl.h"
#include "description/models/objects/KXModelObjectButtonFacebook.h"
#include "description/models/objects/KXModelObjectButtonPowerup.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "description/models/objects/KXModelObjectButtonSoundControl.h"
#include "description/models/objects/KXModelObjectButtonSwitch.h"
#include "description/models/objects/KXModelObjectButtonUrl.h"
#include "description/models/objects/KXModelObjectLockButton.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "tests/description/models/ModelChecks.h"

using Row = kxmodelchecks::TextRow;

namespace {

// The controller is shared by the whole process. It is emptied before a test in case another suite
// left models in it, and afterwards so that nothing registered here reaches the next one.
class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { KXModelController::shared()->clear(); }
    void TearDown() override { KXModelController::shared()->clear(); }
};

// These rows are separate constants because some classes replace or split them: the sound button
// swaps both image rows, and the lock button puts two more after "Image Selected".
const Row kImage{"Image", "KXAttributeSprite", "none"};
const Row kImageSelected{"Image Selected", "KXAttributeSprite", "none"};
const Row kAutohide{"Autohide", "KXAttributeFloat", "0"};
const Row kStickToEdge{"Stick To Edge", "KXAttributeBool", "true"};
const Row kAction{"Action", "KXAttributeStringList", ""};
// All button classes checked below expect these eight rows after their action part, so an
// attribute added to the common part needs one new row here.
const std::vector<Row> kAfterAction = {
    {"Interval", "KXAttributeFloat", "0"},
    {"Back To", "KXAttributeStringList", ""},
    {"Back To World", "KXAttributeStringList", ""},
    {"Click Sound", "KXAttributeSound", "none"},
    {"Release Sound", "KXAttributeSound", "none"},
    {"Block Touch", "KXAttributeBool", "true"},
    {"Keyboard Key", "KXAttributeKey", "0"},
    {"Touch Emulation", "KXAttributeFloat", "0"},
};

// The first list is taken by value, so the shared constants stay unchanged and calls can be
// nested: join(join(a, b), c) gives a, b, c in that order.
std::vector<Row> join(std::vector<Row> rows, const std::vector<Row>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// The plain button's rows with the "Action" row replaced and rows added at the end.
std::vector<Row> buttonRows(const Row& action = kAction, const std::vector<Row>& tail = {})
{
    // Without arguments this gives 5 + 8 = 13 rows. It can replace "Action" by one row only; a
    // class with more rows in that place, such as the powerup button with four, builds its list
    // with join.
    return join(join({kImage, kImageSelected, kAutohide, kStickToEdge, action}, kAfterAction), tail);
}

// Works for string lists too, because they derive from KXAttributeString. ASSERT_NE leaves only
// this helper, not the calling test, so after a wrong name the test goes on with the text unset.
void setText(KXModel& model, const char* name, const std::string& text)
{
    auto* attribute = dynamic_cast<KXAttributeString*>(model.attribute(name));
    ASSERT_NE(attribute, nullptr) << name;
    attribute->setValue(text, true);
}

void setFloat(KXModel& model, const char* name, float value)
{
    auto* attribute = dynamic_cast<KXAttributeFloat*>(model.attribute(name));
    ASSERT_NE(attribute, nullptr) << name;
    attribute->setValue(value, true);
}

bool contains(const std::vector<std::string>& list, const char* name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A registered node of class N whose screen child (class S) has the key.
template <class N, class S>
void addNode(const std::string& key)
{
    // The node is held here only by a local, so it has to come from the controller, which still
    // knows it after the return. The screen is kept as the node's child.
    KXModelController* store = KXModelController::shared();
    auto node = store->createModel<N>();
    auto screen = S::create();
    auto* attribute = dynamic_cast<KXAttributeString*>(screen->attribute("Key"));
    // Null means that the screen class has no string attribute "Key". One is then made with the
    // screen as its owner, so the same code serves both kinds of node.
    if (attribute == nullptr) {
        attribute = new KXAttributeString("Key", screen.get());
    }
    attribute->setValue(key, true);
    node->addChild(screen, true);
}

} // namespace

TEST_F(ButtonsTest, EveryButtonClassDeclaresItsAttributes)
{
    kxmodelchecks::checkClass("KXModelObjectButton", buttonRows());
    kxmodelchecks::checkClass("KXModelObjectButtonControl", buttonRows());
    kxmodelchecks::checkClass("KXModelObjectButtonSwitch",
                                 buttonRows({"Action", "KXAttributeStringList", "kInputControllerActionButton"}));
    kxmodelchecks::checkClass("KXModelObjectButtonSoundControl",
                                 join({{"Sound is ON", "KXAttributeSprite", "none"},
                                       {"Sound is OFF", "KXAttributeSprite", "none"}, kAutohide, kStickToEdge, kAction},
                                      kAfterAction));
    kxmodelchecks::checkClass("KXModelObjectButtonUrl", buttonRows(kAction, {{"URL", "KXAttributeString", ""}}));
    kxmodelchecks::checkClass("KXModelObjectButtonFacebook",
                                 buttonRows(kAction, {{"Facebook URL", "KXAttributeString", ""},
                                                      {"Facebook ID", "KXAttributeString", ""}}));
    kxmodelchecks::checkClass("KXModelObjectButtonCharacterUnlock",
                                 buttonRows(kAction, {{"Character", "KXAttributeStringList", ""},
                                                      {"Show When Selected", "KXAttributeBool", "false"}}));
    // There is no "Action" row here: "Powerup Selection" takes its place, and action() reads it,
    // as the next test shows.
    kxmodelchecks::checkClass(
        "KXModelObjectButtonPowerup",
        join(join({kImage, kImageSelected, kAutohide, kStickToEdge,
                   {"Powerup Selection", "KXAttributeStringList", ""},
                   {"Force Action on Press", "KXAttributeBool", "false"},
                   {"Layering", "KXAttributeStringList", ""},
                   {"Visibility Threshold", "KXAttributeFloat", "0"}},
                  kAfterAction),
             {{"Label Offset", "KXAttributePoint", "0,0"},
              {"Label Scale", "KXAttributeFloat", "0.5"},
              {"Label Vertical Spacing", "KXAttributeFloat", "100"},
              {"Unlimited Use", "KXAttributeBool", "false"},
              {"Max Refill", "KXAttributeFloat", "3"},
              {"Refill Timeout", "KXAttributeFloat", "0"},
              {"Refill At Start", "KXAttributeBool", "false"}}));
    kxmodelchecks::checkClass(
        "KXModelObjectButtonPurchase",
        join(join({kImage, kImageSelected, kAutohide, kStickToEdge,
                   {"Powerup Selection", "KXAttributeStringList", ""},
                   {"Type", "KXAttributeStringList", ""},
                   {"Visibility Threshold", "KXAttributeFloat", "0"}},
                  kAfterAction),
             {{"Buy And Use", "KXAttributeBool", "false"},
              {"Quantity", "KXAttributeFloat", "1"},
              {"Purchase Complete", "KXAttributeSound", "none"},
              {"Purchase Method", "KXAttributeStringList", ""},
              {"Price", "KXAttributeFloat", "0"},
              {"One Time Purchase", "KXAttributeStringList", ""},
              {"Ad Network", "KXAttributeStringList", ""}}));
    // The locked pictures and the seven rows after "Action" stand in the middle of the list, so
    // buttonRows does not fit: its tail would come after the common rows.
    kxmodelchecks::checkClass(
        "KXModelObjectLockButton",
        join({kImage, kImageSelected,
              {"Locked Image", "KXAttributeSprite", "none"},
              {"Locked Image Selected", "KXAttributeSprite", "none"},
              kAutohide, kStickToEdge, kAction,
              {"Unlock", "KXAttributeStringList", ""},
              {"Price", "KXAttributeFloat", "0"},
              {"Destination", "KXAttributeStringList", ""},
              {"World", "KXAttributeStringList", ""},
              {"Scene", "KXAttributeStringList", ""},
              {"Auto Follow", "KXAttributeBool", "false"},
              {"Auto Lock", "KXAttributeBool", "false"}},
             kAfterAction));

    const struct {
        const char* className;
        const char* name;
    } names[] = {
        {"KXModelObjectButton", "Navigation Button"}, {"KXModelObjectButtonControl", ""},
        {"KXModelObjectButtonSwitch", "Switch Button"}, {"KXModelObjectButtonSoundControl", "Audio Button"},
        {"KXModelObjectButtonUrl", "Url Button"}, {"KXModelObjectButtonFacebook", "Facebook Button"},
        {"KXModelObjectButtonPowerup", "Action Button"}, {"KXModelObjectButtonPurchase", "Purchase Button"},
        {"KXModelObjectButtonCharacterUnlock", "Single Unlock"}, {"KXModelObjectLockButton", "Lock Button"},
    };
    for (const auto& c : names) {
        const KXModel::Pointer model = KXModelController::shared()->createModel(c.className);
        EXPECT_EQ(model->name(), c.name) << c.className;
        EXPECT_TRUE(model->isKindOf(KXModelObjectButton::staticType())) << c.className;
        EXPECT_TRUE(model->isKindOf(KXModelObjectImage::staticType())) << c.className;
    }
    // The social-page button is a button but not a URL button.
    EXPECT_FALSE(KXModelObjectButtonFacebook::create()->isKindOf(KXModelObjectButtonUrl::staticType()));
    // "Touch Emulation" stays within -1 to 1.
    auto button = KXModelObjectButton::create();
    setFloat(*button, "Touch Emulation", 5.0f);
    EXPECT_EQ(button->touchEmulation(), 1.0f);
    setFloat(*button, "Touch Emulation", -5.0f);
    EXPECT_EQ(button->touchEmulation(), -1.0f);
}

TEST_F(ButtonsTest, RenamedAttributesAreWrittenAndCopiedUnderTheirNewNames)
{
    // Each case lists names that must exist and old names that must be gone, both from the packed
    // keys and from attribute lookup.
    const struct {
        KXModel::Pointer model;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {KXModelObjectButtonPowerup::create(), {"Powerup Selection"}, {"Action"}},
        {KXModelObjectButtonPurchase::create(), {"Powerup Selection"}, {"Action"}},
        {KXModelObjectButtonSoundControl::create(), {"Sound is ON", "Sound is OFF"}, {"Image", "Image Selected"}},
        {KXModelObjectButtonFacebook::create(), {"Facebook URL", "Facebook ID"}, {"URL"}},
    };
    for (const auto& c : cases) {
        // Pictures are written only when set.
        for (const char* picture : {"Sound is ON", "Sound is OFF"}) {
            // The cast gives null for the classes without such a picture, and they are passed
            // over. With no container set, the sound button's two names would be missing from the
            // packed keys.
            if (auto* sprite = dynamic_cast<KXAttributeSprite*>(c.model->attribute(picture))) {
                sprite->setSpriteContainer(KXModelController::shared()->createModel<KXModelSpriteContainer>(), true);
            }
        }
        const std::vector<std::string> keys = kxmodelchecks::packedKeys(*c.model);
        for (const char* name : c.present) {
            EXPECT_TRUE(contains(keys, name)) << c.model->className() << " " << name;
        }
        for (const char* name : c.absent) {
            EXPECT_FALSE(contains(keys, name)) << c.model->className() << " " << name;
            EXPECT_EQ(c.model->attribute(name), nullptr) << name;
        }
    }

    // The typed accessors follow the renamed attributes, in copies too.
    auto powerup = KXModelObjectButtonPowerup::create();
    setText(*powerup, "Powerup Selection", "42");
    auto purchase = KXModelObjectButtonPurchase::create();
    setText(*purchase, "Powerup Selection", "17");
    auto facebook = KXModelObjectButtonFacebook::create();
    setText(*facebook, "Facebook URL", "https://example.com/page");
    setText(*facebook, "Facebook ID", "page.id");
    auto sound = KXModelObjectButtonSoundControl::create();
    auto on = KXModelSpriteContainer::create("on");
    auto off = KXModelSpriteContainer::create("off");
    static_cast<KXAttributeSprite*>(sound->attribute("Sound is ON"))->setSpriteContainer(on, true);
    static_cast<KXAttributeSprite*>(sound->attribute("Sound is OFF"))->setSpriteContainer(off, true);
    // Pass 0 reads the source and pass 1 a copy, with the same expectations. A copy that still
    // looked for "Action" or "Image" would lose its values and fail in pass 1 only, which the
    // trace then shows.
    for (int copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        auto p = copy ? std::static_pointer_cast<KXModelObjectButtonPowerup>(powerup->clone(false, false)) : powerup;
        auto q = copy ? std::static_pointer_cast<KXModelObjectButtonPurchase>(purchase->clone(false, false)) : purchase;
        auto f = copy ? std::static_pointer_cast<KXModelObjectButtonFacebook>(facebook->clone(false, false)) : facebook;
        auto s = copy ? std::static_pointer_cast<KXModelObjectButtonSoundControl>(sound->clone(false, false)) : sound;
        EXPECT_EQ(p->action(), "42");
        EXPECT_EQ(p->powerupId(), 42u);
        EXPECT_EQ(q->powerupId(), 17u);
        EXPECT_EQ(f->url(), "https://example.com/page");
        EXPECT_EQ(f->facebookID(), "page.id");
        // Pointers are compared, so the copy must share the source's containers and not duplicate
        // them.
        EXPECT_EQ(s->mainAnimation(), on);
        EXPECT_EQ(s->imageSelected(), off);
    }

    // A map holding "Action" leaves "Powerup Selection" untouched.
    KXMessagePackKeys::setKeys({{"Action", 1}, {"value", 2}});
    // The zone owns the memory behind both maps and the object made from them, so it is declared
    // first and outlives them.
    msgpack::zone zone;
    KXMessagePackMap inner(zone);
    inner.put("value", "9");
    KXMessagePackMap outer(zone);
    outer.put("Action", inner);
    const msgpack::object object = outer.toObject();
    // If "Action" were still read, the nested "9" would become the id. The 42 shows that the entry
    // was passed over and the earlier text kept.
    powerup->unpack(KXMessagePackMap::fromObject(object));
    EXPECT_EQ(powerup->powerupId(), 42u);
}

TEST_F(ButtonsTest, ShowingIntervalFollowsBuildAttempts)
{
    // Each string has one digit per attempt, 1 meaning due. Interval 3 gives 01001001, so attempts
    // 2, 5 and 8. 2.9 behaves like 2, with attempts 1, 3, 5 and 7, because the fraction is
    // dropped. 0.5 is a case of its own: cut to a whole number it would be 0, yet 0 is due every
    // time and 0.5 at no attempt, so the two must not be treated alike.
    const struct {
        float interval;
        const char* due; // attempts 1 to 8
    } cases[] = {
        {3.0f, "01001001"}, {2.9f, "10101010"}, {2.0f, "10101010"}, {1.0f, "11111111"},
        {0.0f, "11111111"}, {-1.0f, "11111111"}, {0.5f, "00000000"},
    };
    for (const auto& c : cases) {
        auto button = KXModelObjectButton::create();
        setFloat(*button, "Interval", c.interval);
        // The counter is set from the attribute, so this call has to follow setFloat.
        button->resetInterval();
        std::string due;
        for (int attempt = 1; attempt <= 8; ++attempt) {
            button->countIntervalShowing();
            due += button->isIntervalDue() ? '1' : '0';
        }
        EXPECT_EQ(due, c.due) << c.interval;
    }

    // A use hides the button until the next attempt.
    auto button = KXModelObjectButton::create();
    // A negative interval is due at each attempt, so the false below can come only from
    // markIntervalUsed.
    setFloat(*button, "Interval", -1.0f);
    button->resetInterval();
    button->countIntervalShowing();
    button->markIntervalUsed();
    EXPECT_FALSE(button->isIntervalDue());
    button->countIntervalShowing();
    EXPECT_TRUE(button->isIntervalDue());

    // Huge intervals saturate; the counter never wraps.
    setFloat(*button, "Interval", 1e20f);
    button->resetInterval();
    // 1e20 does not fit an int, and a plain cast of it would be undefined, so the counter has to
    // stop at the limit.
    EXPECT_EQ(button->intervalCounter(), INT_MAX);
    setFloat(*button, "Interval", -1e20f);
    button->resetInterval();
    // Counting must leave the counter at INT_MIN, since one step further down would overflow a
    // signed int.
    button->countIntervalShowing();
    EXPECT_EQ(button->intervalCounter(), INT_MIN);
    EXPECT_TRUE(button->isIntervalDue());

    // Copies start afresh.
    setFloat(*button, "Interval", 4.0f);
    button->resetInterval();
    // The source gets a loaded counter and a used mark first, so that 0 and false in the copy show
    // that neither was carried over.
    button->markIntervalUsed();
    auto copy = std::static_pointer_cast<KXModelObjectButton>(button->clone(false, false));
    EXPECT_EQ(copy->intervalCounter(), 0);
    EXPECT_FALSE(copy->intervalUsed());
}

TEST_F(ButtonsTest, TouchEmulationAddsTheCurveOfTheState)
{
    auto button = KXModelObjectButton::create();
    EXPECT_FALSE(button->isTouchEmulationPressed(0, 0.0f));
    setFloat(*button, "Touch Emulation", 0.5f);
    EXPECT_TRUE(button->isTouchEmulationPressed(0, 0.0f));
    // The attribute goes back to 0, so a press below can come only from the curve.
    setFloat(*button, "Touch Emulation", 0.0f);
    auto* curve = new KXAnimationCurve();
    curve->setInterpolation(1);
    curve->addPoint(0.0f, 0.0f);
    curve->addPoint(0.6f, 1.0f);
    // The curve belongs to state 2. There it gives no press at 0 and a press at 1, while state 1
    // has no curve and stays at the attribute's own 0.
    button->attribute("Touch Emulation")->setAnimationCurves({curve}, 2);
    EXPECT_FALSE(button->isTouchEmulationPressed(2, 0.0f));
    EXPECT_TRUE(button->isTouchEmulationPressed(2, 1.0f));
    EXPECT_FALSE(button->isTouchEmulationPressed(1, 1.0f));
}

TEST_F(ButtonsTest, BackToTargetsNameExistingScreens)
{
    addNode<KXNodeScene, KXModelScreenScene>("world-1");
    addNode<KXNodeUI, KXModelScreen>("menu");
    // With "Back To World" filled in, both texts come back as they are, even "nowhere" and
    // "elsewhere", which name no screen. Without it the "Back To" text is looked up: "world-1"
    // belongs to a world node and becomes the world, "menu" becomes the ui target, and "nowhere"
    // gives neither.
    const struct {
        const char* backTo;
        const char* backToWorld;
        const char* world;
        const char* ui;
    } cases[] = {
        {"menu", "world-1", "world-1", "menu"},
        {"", "", "", ""},
        {"world-1", "", "world-1", ""},
        {"menu", "", "", "menu"},
        {"nowhere", "", "", ""},
        {"nowhere", "elsewhere", "elsewhere", "nowhere"},
    };
    for (const auto& c : cases) {
        auto button = KXModelObjectButton::create();
        setText(*button, "Back To", c.backTo);
        setText(*button, "Back To World", c.backToWorld);
        EXPECT_EQ(button->backToWorld(), c.world) << c.backTo << "/" << c.backToWorld;
        EXPECT_EQ(button->backToUi(), c.ui) << c.backTo << "/" << c.backToWorld;
    }
}

TEST_F(ButtonsTest, EconomyValuesReadIdsAndSaturate)
{
    // The same text is read in two ways. characterId reads leading digits and stops at the int
    // limits, while sceneId is an unsigned 32-bit id that becomes 0 when the number is too large.
    // So 99999999999 gives INT_MAX for one and 0 for the other, and "12abc" gives 12 for both.
    const struct {
        const char* text;
        std::uint32_t id;
        int atoi;
    } ids[] = {
        {"12abc", 12, 12}, {"abc", 0, 0}, {"", 0, 0}, {" 7", 7, 7}, {"99999999999", 0, INT_MAX},
    };
    for (const auto& c : ids) {
        auto lock = KXModelObjectLockButton::create();
        setText(*lock, "Scene", c.text);
        auto unlock = KXModelObjectButtonCharacterUnlock::create();
        setText(*unlock, "Character", c.text);
        EXPECT_EQ(unlock->characterId(), c.atoi) << c.text;
        EXPECT_EQ(lock->sceneId(), c.id) << c.text;
    }
    auto negative = KXModelObjectButtonCharacterUnlock::create();
    setText(*negative, "Character", "-99999999999");
    EXPECT_EQ(negative->characterId(), INT_MIN);

    // Fractions are cut toward zero, so 30.9 gives 30 and -2.5 gives -2, not -3. Amounts outside
    // the int range give the nearer limit. Negative amounts are passed on and not raised to 0.
    const struct {
        float value;
        int whole;
    } amounts[] = {{30.9f, 30}, {-2.5f, -2}, {1e12f, INT_MAX}, {-1e12f, INT_MIN}};
    for (const auto& c : amounts) {
        auto powerup = KXModelObjectButtonPowerup::create();
        setFloat(*powerup, "Max Refill", c.value);
        setFloat(*powerup, "Refill Timeout", c.value);
        auto purchase = KXModelObjectButtonPurchase::create();
        setFloat(*purchase, "Price", c.value);
        setFloat(*purchase, "Quantity", c.value);
        auto lock = KXModelObjectLockButton::create();
        setFloat(*lock, "Price", c.value);
        EXPECT_EQ(powerup->maxRefillCount(), c.whole) << c.value;
        EXPECT_EQ(powerup->refillTimeoutMinutes(), c.whole) << c.value;
        EXPECT_EQ(purchase->priceCoins(), c.whole) << c.value;
        EXPECT_EQ(purchase->quantityCount(), c.whole) << c.value;
        EXPECT_EQ(lock->priceCoins(), c.whole) << c.value;
    }

    auto powerup = KXModelObjectButtonPowerup::create();
    EXPECT_FALSE(powerup->isAboveCharacter());
    setText(*powerup, "Layering", "kAboveCharacter");
    EXPECT_TRUE(powerup->isAboveCharacter());
}
