/*
 * Tests the interface objects that show models on screen: images, frame animations, bound text,
 * the loading bar and depth-sorted groups. A fake source of scores and progress is installed as
 * the shared one, so that text and bar read numbers the test has chosen. Objects are built from
 * models whose attributes are set by name, updated by hand and then drawn into a small GL target
 * whose pixels are probed. The clocks of the objects and of the action manager are advanced
 * separately, so a test has to step whichever of them it relies on.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "description/models/objects/KXModelObject.h"
#include "description/models/objects/KXModelObjectGroup.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/resources/KXModelAnimation.h"
#include "engine/actions/SGAction.h"
#include "engine/actions/SGActionManager.h"
#include "engine/labels/SGLabelBMFont.h"
#include "engine/sprites/SGSprite.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPObjectGroup.h"
#include "player/objects/KXPObjectImage.h"
#include "player/objects/KXPObjectLoadingBar.h"
#include "player/objects/KXPObjectText.h"
#include "tests/engine/PixelProbe.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/player/objects/ObjectModels.h"

using kxtest::PixelProbe;
using objects_test::set;
using objects_test::setText;

namespace {

// Scores and progress the test chooses: named entries with current points, a loading percent.
class FakeValues : public KXPInterfaceValues {
public:
    Entry currentEntry() const override { return current; }
    // An unknown name gives an empty entry instead of failing, which is how a label for a world
    // without scores comes to show 0.
    Entry entry(const std::string& name) const override
    {
        auto it = entries.find(name);
        return it == entries.end() ? Entry() : it->second;
    }
    // The three session values share one number, so a test can set a single field whatever score
    // type it asks for.
    double sessionDistance() const override { return session; }
    double sessionPoints() const override { return session; }
    double sessionCoins() const override { return session; }
    std::uint64_t loadingProgress() const override { return progress; }
    std::size_t characterCount() const override { return 5; }
    std::size_t unlockedCharacterCount() const override { return 2; }

    Entry current;
    std::map<std::string, Entry> entries;
    double session = 0.0;
    std::uint64_t progress = 0;
};

class InterfaceObjectsTest : public kxtest::SpriteGLTestContext {
protected:
    void SetUp() override
    {
        // Empties the shared model controller before and after each test, since models and the
        // data directory would otherwise carry over into the next one.
        KXModelController::shared()->clear();
        kxtest::SpriteGLTestContext::SetUp();
        KXModelController::shared()->setDataDirectory(dir.path());
        // The shared pointer refers to a member of this fixture, so TearDown has to reset it
        // before the fixture is destroyed.
        KXPInterfaceValues::setShared(&values);
    }
    void TearDown() override
    {
        KXPInterfaceValues::setShared(nullptr);
        // Cached sprite frames would outlive the test and its temporary directory, so the cache is
        // emptied as well.
        sg::SGSpriteFrameCache::purgeSharedSpriteFrameCache();
        KXModelController::shared()->setDataDirectory("data");
        KXModelController::shared()->clear();
    }
    // Clears to black and draws the node.
    static void draw(sg::SGNode* node)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        node->visit();
    }
    // Counts a pixel as lit when its channels add up to more than 120, so partly covered edges may
    // pass: a grey of 40 gives 120 and is dark, one of 41 gives 123 and is lit.
    static bool lit(int x, int y)
    {
        const PixelProbe::Rgba p = PixelProbe::at(x, y);
        return p.r + p.g + p.b > 120;
    }

    // Builds a label bound to one score. The strings are the keys the text code looks up, an empty
    // amount asks for the current value, and the modifier is added to the number shown.
    std::shared_ptr<KXModelObjectLabel> scoreLabel(const std::string& world, const std::string& type,
                                                   const std::string& amount, int modifier)
    {
        auto label = KXModelController::shared()->createModel<KXModelObjectLabel>();
        setText(*label, "Action", "kScoreVector");
        setText(*label, "World", world);
        setText(*label, "Score Type", type);
        setText(*label, "Amount", amount);
        set<KXAttributeInt>(*label, "Score Modifier", modifier);
        return label;
    }

    kxtest::TempDir dir;
    FakeValues values;
};

TEST_F(InterfaceObjectsTest, ImageShowsItsSpriteWhereItsModelPlacesIt)
{
    auto model = KXModelController::shared()->createModel<KXModelObjectImage>();
    model->setImage(objects_test::colourContainer(8, 8, {{255, 0, 0, 255}}));
    // Keeps the position exactly as given, so the pixel coordinates probed below can be worked out
    // from the model.
    model->setStickToEdge(false);
    set<KXAttributePoint>(*model, "Position", sg::SGPoint(16, 24));
    KXPObjectImage* image = KXPObjectImage::create(model, true, 1.0f);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getChildrenCount(), 1u);
    draw(image);
    EXPECT_TRUE(PixelProbe::is(16, 24, 255, 0, 0));
    // The sprite is 8 pixels wide and placed at x 16, so it can't reach x 30 wherever its anchor
    // lies.
    EXPECT_TRUE(PixelProbe::blank(30, 24));

    // Half the model's opacity through the opacity factor darkens the premultiplied sprite.
    image->setOpacityFactor(0.5f);
    image->update(0.0f);
    // Half of 255 is 127.5, which is cut to 127 and not rounded up.
    EXPECT_EQ(static_cast<sg::SGSprite*>(image->getChildren()->objectAtIndex(0))->getOpacity(), 127);
    EXPECT_EQ(KXPObjectImage::create(nullptr, true, 1.0f), nullptr);
}

TEST_F(InterfaceObjectsTest, ImageAutohideFadesOnceAndStopsFollowingTheOpacity)
{
    auto model = KXModelController::shared()->createModel<KXModelObjectImage>();
    model->setImage(objects_test::colourContainer(8, 8, {{255, 255, 255, 255}}));
    model->setStickToEdge(false);
    set<KXAttributeFloat>(*model, "Autohide", 3.0f);
    KXPObjectImage* image = KXPObjectImage::create(model, true, 1.0f);
    auto* sprite = static_cast<sg::SGSprite*>(image->getChildren()->objectAtIndex(0));
    // Actions run only on a running node.
    image->onEnter();
    sg::SGActionManager* actions = sprite->getActionManager();
    // Stops just short of the 3 seconds. The next step of 0.2 brings the image's clock to 3.1, and
    // the fade starts in that update.
    image->update(2.9f);
    EXPECT_FALSE(image->isAutohidden());
    // The fade is looked up by the value that stands for no tag. None must be found before the
    // hiding starts, or the later lookup could return some other action.
    EXPECT_EQ(sprite->getActionByTag(sg::kSGActionTagInvalid), nullptr);
    image->update(0.2f);
    EXPECT_TRUE(image->isAutohidden());
    sg::SGAction* fade = sprite->getActionByTag(sg::kSGActionTagInvalid);
    ASSERT_NE(fade, nullptr);
    // Half the fade's 2 s; the image no longer sets the model's opacity over it.
    actions->update(0.0f);
    actions->update(1.0f);
    // If the image still followed its model here, this update would put the sprite back to full
    // opacity over the running fade.
    image->update(1.0f);
    EXPECT_NEAR(sprite->getOpacity(), 127, 2);
    image->update(1.0f);
    EXPECT_EQ(sprite->getActionByTag(sg::kSGActionTagInvalid), fade) << "the fade starts once";
    image->onExit();
}

TEST_F(InterfaceObjectsTest, ImageFrameAnimationStopsRestartsAndShowsChosenFrames)
{
    auto model = KXModelController::shared()->createModel<KXModelObjectImage>();
    auto container = objects_test::colourContainer(8, 8, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    model->setImage(container);
    model->setStickToEdge(false);
    set<KXAttributePoint>(*model, "Position", sg::SGPoint(16, 24));
    KXPObjectImage* image = KXPObjectImage::create(model, true, 1.0f);
    auto* sprite = static_cast<sg::SGSprite*>(image->getChildren()->objectAtIndex(0));
    ASSERT_NE(image->spriteAction(), nullptr);
    EXPECT_EQ(sprite->getActionByTag(KXPObjectImage::kSpriteActionTag), image->spriteAction());

    // There are two frames, so index 3 wraps to 3 modulo 2, which is 1, the blue one.
    image->setFrame(3);
    EXPECT_TRUE(sprite->isFrameDisplayed(container->getSpriteFrame(1))) << "frame index modulo the count";
    draw(image);
    EXPECT_TRUE(PixelProbe::is(16, 24, 0, 0, 255));

    image->stopAnimation();
    EXPECT_EQ(sprite->getActionByTag(KXPObjectImage::kSpriteActionTag), nullptr);
    // Moves the image's clock on while the animation is stopped, so that the return to 0 after the
    // restart can be seen.
    image->update(2.0f);
    image->restartAnimation();
    EXPECT_FLOAT_EQ(image->clock(), 0.0f);
    // Stopping took the action off the sprite, but the image kept it. The restart must therefore
    // run the same object again and not build another.
    EXPECT_EQ(sprite->getActionByTag(KXPObjectImage::kSpriteActionTag), image->spriteAction())
        << "the kept frame animation runs again";
    image->restartAnimation();
    EXPECT_EQ(sprite->getActionByTag(KXPObjectImage::kSpriteActionTag), image->spriteAction())
        << "a running one is started anew";
}

TEST_F(InterfaceObjectsTest, OneShotAnimationPausesItsImagesAfterTheFirstCycle)
{
    auto container = objects_test::colourContainer(8, 8, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    // Both kinds of animation finish their first cycle and report it once. They differ in what the
    // pieces do afterwards, so the loop flag is also the expected result below.
    for (const bool loop : {true, false}) {
        auto model = KXModelAnimation::create();
        model->setDuration(0.25f);
        model->setLoop(loop);
        auto piece = KXModelObjectImage::create();
        piece->setImage(container);
        model->addChild(piece, true);
        KXPAnimationObject object(model, true);
        object.onEnter();
        auto* image = static_cast<KXPObjectImage*>(object.nodeForChild(0));
        ASSERT_NE(image, nullptr);
        auto* sprite = static_cast<sg::SGSprite*>(image->getChildren()->objectAtIndex(0));
        int calls = 0;
        object.completionCallback = [&calls] { ++calls; };
        // Passes the duration of 0.25, so exactly one cycle has ended. This does not step the
        // sprite's own frame action, which is why the first frame must still be showing.
        object.update(0.3f);
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(sprite->isFrameDisplayed(container->getSpriteFrame(0)));
        sg::SGActionManager* actions = sprite->getActionManager();
        actions->update(0.0f);
        actions->update(0.05f);
        EXPECT_EQ(sprite->isFrameDisplayed(container->getSpriteFrame(1)), loop)
            << (loop ? "looping images play on" : "one-shot images stop");
        // Leaves the running state before the object, which lives on the stack, is destroyed at
        // the end of this pass.
        object.onExit();
    }
}

TEST_F(InterfaceObjectsTest, ScoreLabelShowsItsBoundValueOnScreen)
{
    auto font = objects_test::writeDigitFont(dir);
    auto model = scoreLabel("kCurrentWorld", "kScorePoints", "", 0);
    // The label refers to its font by id, stored as text, so the number has to be converted.
    setText(*model, "Font", std::to_string(font->id()));
    setText(*model, "Alignment", "kSGTextAlignmentLeft");
    set<KXAttributeBool>(*model, "Stick To Edge", false);
    set<KXAttributePoint>(*model, "Position", sg::SGPoint(4, 24));
    KXPObjectText* text = KXPObjectText::create(model);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->label(), nullptr);
    EXPECT_EQ(text->getType(), 0x40);

    values.current.points.current = 1;
    // The label reads the score when it is updated, not when the score changes, so each new value
    // needs an update before the check.
    text->update(0.0f);
    EXPECT_STREQ(text->label()->getString(), "1");
    draw(text);
    EXPECT_TRUE(lit(8, 24));
    // A single digit starting at x 4 must leave x 25 dark. The same spot is lit further down,
    // where "100" reaches that far.
    EXPECT_FALSE(lit(25, 24));

    values.current.points.current = 100;
    text->update(1.0f / 60);
    EXPECT_STREQ(text->label()->getString(), "100");
    draw(text);
    EXPECT_TRUE(lit(8, 24));
    EXPECT_TRUE(lit(25, 24)) << "the third digit is drawn";
}

TEST_F(InterfaceObjectsTest, ScoreTextChoosesEntryFieldAndAmount)
{
    // The three numbers are the current, best and total values in that order, so the best of
    // Forest is 40 and its total of 90 with a modifier of -1 shows as 89.
    values.entries["Forest"].points = {10, 40, 90};
    values.entries["Cave"].points = {20, 0, 0};
    // The entry with the empty name serves the global best and total, while the global current
    // value comes from the session numbers: 30 with a modifier of 5 shows as 35.
    values.entries[""].distance = {1, 2, 3};
    values.entries[""].coins = {4, 5, 6};
    values.current.distance.current = 12.6;
    // Chosen for its fraction: with -1524 it leaves -0.25, which has to show as "0", and with
    // -1525 it leaves -1.25, which shows as "-1".
    values.current.distance.best = 1523.75;
    values.session = 30;
    const struct {
        const char* world;
        const char* type;
        const char* amount;
        int modifier;
        const char* shown;
    } cases[] = {
        {"kGlobal", "kScorePoints", "", 5, "35"},        // the session sum over named entries
        {"kCurrentWorld", "kScoreDistance", "", 0, "13"}, // distances rounded
        {"kCurrentWorld", "kScoreDistance", "kScoreBest", -1524, "0"}, // -0.25 rounds to 0, never "-0"
        {"kCurrentWorld", "kScoreDistance", "kScoreBest", -1525, "-1"},
        {"Forest", "kScorePoints", "kScoreBest", 0, "40"},
        {"Forest", "kScorePoints", "kScoreTotal", -1, "89"},
        {"kGlobal", "kScoreDistance", "kScoreTotal", 0, "3"},
        {"kGlobal", "kScoreCoins", "kScoreBest", 0, "5"},
        {"Nowhere", "kScorePoints", "", 0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KXPObjectText::scoreText(*scoreLabel(c.world, c.type, c.amount, c.modifier)), c.shown)
            << c.world << " " << c.type << " " << c.amount;
    }
}

TEST_F(InterfaceObjectsTest, TextBindingsByAction)
{
    values.progress = 42;
    const struct {
        const char* action;
        bool bound;
        const char* shown;
    } cases[] = {
        {"kLoadingCounter", true, "42"},
        {"kUnlockedCharactersCount", true, "2"},
        {"kAllCharactersCount", true, "5"},
        {"kCustomVector", false, ""},
        {"kStartSceneName", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        auto label = KXModelController::shared()->createModel<KXModelObjectLabel>();
        setText(*label, "Action", c.action);
        std::string text;
        // The result tells whether the action supplies the text at all. For an unknown or empty
        // action it is false and the string stays empty, so the caller can fall back on the
        // label's own text.
        EXPECT_EQ(KXPObjectText::boundText(*label, text), c.bound) << c.action;
        EXPECT_EQ(text, c.shown) << c.action;
    }
}

TEST_F(InterfaceObjectsTest, LoadingBarFillsItsShareOfTheProgress)
{
    auto model = KXModelController::shared()->createModel<KXModelObjectLoadingBar>();
    KXPObjectLoadingBar* bar = KXPObjectLoadingBar::create(model);
    ASSERT_NE(bar, nullptr);
    // The bar is 400 x 4 in its parent's points; the parent shrinks it to 40 x 16 pixels at (32, 24).
    sg::SGNode* parent = new sg::SGNode();
    parent->autorelease();
    // The bar is centred on its parent, so 40 pixels around x 32 run from 12 to 52.
    parent->setPosition(sg::SGPoint(32, 24));
    parent->setScaleX(0.1f);
    parent->setScaleY(4.0f);
    parent->addChild(bar);

    values.progress = 37;
    // The ratio is read from the shared values, so it follows the progress with no update of the
    // bar: 37 percent of 400 is 148, or 14.8 pixels after the parent's scale.
    EXPECT_FLOAT_EQ(KXPObjectLoadingBar::fillRatio() * 400.0f, 148.0f);
    draw(parent);
    // Filled from x 12 to 26.8, outlined to x 52, y 16 to 32.
    EXPECT_TRUE(lit(14, 24));
    EXPECT_TRUE(lit(25, 24));
    EXPECT_FALSE(lit(29, 24));
    EXPECT_FALSE(lit(45, 24));
    // The outline lies on the border between two pixel rows, and either one may be drawn, so the
    // check accepts both.
    EXPECT_TRUE(lit(45, 32) || lit(45, 31)) << "the outline";
    EXPECT_FALSE(lit(8, 24));

    values.progress = 100;
    draw(parent);
    EXPECT_TRUE(lit(45, 24));
}

// Sorting hands the members' existing z orders out again by their y, the highest y getting the
// lowest z. The setting is called gAxisX, yet all members share x 0 here and it is y that orders
// them.
TEST_F(InterfaceObjectsTest, GroupSortsItsMembersByDepthAndDrawsThemInThatOrder)
{
    auto groupModel = KXModelController::shared()->createModel<KXModelObjectGroup>();
    set<KXAttributeBool>(*groupModel, "Auto Depth Sorting", true);
    setText(*groupModel, "Sort Direction", "gAxisX");
    setText(*groupModel, "Sort Order", "gSortAsc");
    sg::SGNode* layer = new sg::SGNode();
    layer->autorelease();
    KXPObjectGroup* group = KXPObjectGroup::create(groupModel);
    // Members are children of the layer and not of the group, so the group has to be told where to
    // find them. It knows them by their models, which are children of its own model.
    group->setWorldLayer(layer);
    layer->addChild(group, 50);

    // Members at y 100, 300, 200 (and an object of another model, left alone).
    std::map<float, KXPObject*> members;
    for (float y : {100.0f, 300.0f, 200.0f}) {
        auto model = KXModelObject::create();
        groupModel->addChild(model, true);
        auto* member = new KXPObject(model);
        member->autorelease();
        member->setPosition(sg::SGPoint(0, y));
        // They start with z 8, 10 and 9 for y 100, 300 and 200. Sorting uses the same three values
        // and gives 8 to y 300, 9 to y 200 and 10 to y 100.
        layer->addChild(member, 7 + static_cast<int>(y / 100));
        members[y] = member;
    }
    auto* stranger = new KXPObject(KXModelObject::create());
    stranger->autorelease();
    layer->addChild(stranger, 3);
    group->update(0.0f);
    EXPECT_EQ(members[300]->getZOrder(), 8);
    EXPECT_EQ(members[200]->getZOrder(), 9);
    EXPECT_EQ(members[100]->getZOrder(), 10);
    EXPECT_EQ(stranger->getZOrder(), 3);

    // Two overlapping squares: the lower one ends on top whatever z order it had.
    for (auto& entry : members) {
        // Takes the first members off the layer so that the squares added next are sorted among
        // themselves, with just their own z values 0 and 5 to share out.
        entry.second->removeFromParent();
    }
    members.clear();
    // Red covers y 12 to 28 and green 20 to 36, so they overlap at y 24, while y 34 belongs to
    // green alone.
    const struct {
        float y;
        int z;
        sg::sgColor4B colour;
    } squares[] = {{20, 0, {255, 0, 0, 255}}, {28, 5, {0, 255, 0, 255}}};
    for (const auto& s : squares) {
        auto model = KXModelObject::create();
        groupModel->addChild(model, true);
        auto* member = new KXPObject(model);
        member->autorelease();
        member->setPosition(sg::SGPoint(32, s.y));
        sg::SGSprite* sprite =
            sg::SGSprite::createWithTexture(kxtest::makeTexture(16, 16, [&s](int, int) { return s.colour; }));
        member->addChild(sprite);
        layer->addChild(member, s.z);
    }
    draw(layer);
    EXPECT_TRUE(PixelProbe::is(32, 24, 0, 255, 0)) << "green on top before sorting";
    // Swaps the two z values: red has the lower y and gets 5, green gets 0. Red then covers the
    // overlap, and green still shows at y 34.
    group->update(0.0f);
    draw(layer);
    EXPECT_TRUE(PixelProbe::is(32, 24, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::is(32, 34, 0, 255, 0));
}

} // namespace
