/*
 * Checks how the game field camera moves the field around a tracked point: by the constant scroll
 * of the game speed, by following the point past an open side of the object frame, or not at all
 * where a side pushes the character back or kills it. Each case writes its settings into one world
 * model, hands that model to a fresh camera, sets a target and runs updates, either directly or
 * through a director with a FieldDriver. Kills and pushes come back through static handlers, and
 * the banner state through a static hook, so the fixture installs and removes these around each
 * case. Two further cases cover the visibility test for Box2D fixtures and the depth of objects
 * under the camera.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFrameEdgeState.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "engine/nodes/SGScene.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPObject.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/objects/KXPInputController.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/player/objects/ObjectModels.h"
#include "tests/player/screens/FieldDriver.h"

using objects_test::set;
using screens_test::FieldDriver;

namespace {

// These numbers are cast straight to KXObjectFrameEdgeState in setEdges, so they must keep
// matching the values of that enum.
constexpr int kOpen = 0;
constexpr int kBlock = 1;
constexpr int kDeadly = 2;

// The banner hook is handed over as the address of a plain function, which cannot capture the
// fixture; its answer therefore lives here, and SetUp puts it back to false for each case.
bool g_banner = false;
bool bannerVisible()
{
    return g_banner;
}

// The world's object frame is the middle of the 64 x 48 window: (16, 12) to (48, 36) on the screen,
// reaching down to -28 while no banner shows.
class GameFieldCameraTest : public kxtest::SpriteGLTestContext {
protected:
    void SetUp() override
    {
        // The clear comes before createModel, since afterwards it would sweep away the world made
        // here. The gameplay settings below are shared across cases, so direction and speed go
        // back to 0 and a case that wants scrolling sets its own speed.
        KXModelController::shared()->clear();
        kxtest::SpriteGLTestContext::SetUp();
        world = KXModelController::shared()->createModel<KXModelScreenScene>();
        // The rectangle is in fractions of the design size: 0.25 * 64 = 16 and 0.25 * 48 = 12 for
        // the corner, 0.5 * 64 = 32 and 0.5 * 48 = 24 for the size.
        set<KXAttributeRect>(*world, "Object Frame Rect", sg::SGRect(0.25f, 0.25f, 0.5f, 0.5f));
        gameplay()->setGameplayAngleDirection(0.0f);
        gameplay()->setCurrentGameSpeed(0.0f);
        g_banner = false;
        KXPGameFieldCamera::setBannerVisibleTest(&bannerVisible);
        // The kill handler comes first, the push handler second. Both capture this fixture, which
        // is why TearDown must replace them before the fixture is destroyed.
        KXPGameFieldCamera::setCharacterHandlers(
            {[this] { ++kills; }, [this](const sg::SGPoint& offset) { pushes.push_back(offset); }});
    }
    void TearDown() override
    {
        // The case's scene leaves at a paused frame (no updates): its nodes call back into the case.
        if (director && director->getRunningScene()) {
            director->replaceScene(sg::SGScene::create());
            // The driver's callbacks refer to local variables of the test body, which are already
            // gone here; a normal frame would run them against dead references.
            director->pause();
            director->mainLoop();
            director->resume();
        }
        // These hooks are static and outlive the fixture, so each one left set would leak into the
        // next case.
        KXPGameFieldCamera::setBannerVisibleTest(nullptr);
        KXPGameFieldCamera::setCharacterHandlers({});
        KXPObject::setCameraLayerTest(nullptr);
        KXModelController::shared()->clear();
    }

    static KXPGameplaySettings* gameplay() { return KXPGameplaySettings::shared(); }

    // Edge settings in the world's order: top, right, bottom, left.
    void setEdges(const std::array<int, 4>& states)
    {
        // The position in the array picks the attribute: {kOpen, kBlock, kOpen, kOpen} writes
        // kBlock to "Object Frame State 2", the right side. Callers that use the world set the
        // edges before setModel hands it to a camera.
        const char* names[] = {"Object Frame State 1", "Object Frame State 2", "Object Frame State 3",
                               "Object Frame State 4"};
        for (std::size_t i = 0; i < 4; ++i) {
            set<KXAttributeFrameEdgeState>(*world, names[i], static_cast<KXObjectFrameEdgeState>(states[i]));
        }
    }

    // The point on the screen, where the camera shows it.
    static sg::SGPoint onScreen(const KXPGameFieldCamera& camera, const sg::SGPoint& point)
    {
        // The camera's position is the shift of the whole field, so with the camera at (-12, 0)
        // the field point (60, 20) shows at (48, 20), on the right side of the frame.
        return point + camera.getPosition();
    }

    std::shared_ptr<KXModelScreenScene> world;
    int kills = 0;
    // Every offset the push handler received, in order, so a case can tell no push from one push
    // of a given size.
    std::vector<sg::SGPoint> pushes;
};

// With the speed at 0 any movement comes from the excess alone. A target at x = 60 is 12 past the
// right side at 48: open moves the field by -12, blocking pushes the character by -12, deadly
// kills. The bottom side lies at 12 - 40 = -28, or at 12 with a banner, so y = -20 kills only in
// the banner row. The last two rows fix the order: a kill on the right suppresses the push from
// the top, while a kill on the left comes after it.
TEST_F(GameFieldCameraTest, EachEdgeFollowsPushesBackOrKillsAsItsSettingSays)
{
    struct Case {
        const char* name;
        std::array<int, 4> edges; // top, right, bottom, left
        sg::SGPoint target;
        bool banner;
        sg::SGPoint position; // the camera's position after one update
        sg::SGPoint push;     // (0, 0): no push
        int kills;
    };
    const Case cases[] = {
        {"inside the frame", {kOpen, kOpen, kOpen, kOpen}, {30, 20}, false, {0, 0}, {0, 0}, 0},
        {"open right: the field jumps by the whole excess", {kOpen, kOpen, kOpen, kOpen}, {60, 20}, false, {-12, 0}, {0, 0}, 0},
        {"open left and top", {kOpen, kOpen, kOpen, kOpen}, {5, 40}, false, {11, -4}, {0, 0}, 0},
        {"blocking right pushes back", {kOpen, kBlock, kOpen, kOpen}, {60, 20}, false, {0, 0}, {-12, 0}, 0},
        {"blocking top, open right", {kBlock, kOpen, kOpen, kOpen}, {60, 40}, false, {-12, 0}, {0, -4}, 0},
        {"blocking bottom below the extension", {kOpen, kOpen, kBlock, kOpen}, {30, -30}, false, {0, 0}, {0, 2}, 0},
        {"deadly bottom within the 40 points below", {kOpen, kOpen, kDeadly, kOpen}, {30, -20}, false, {0, 0}, {0, 0}, 0},
        {"deadly bottom below them", {kOpen, kOpen, kDeadly, kOpen}, {30, -35}, false, {0, 0}, {0, 0}, 1},
        {"deadly bottom with a banner", {kOpen, kOpen, kDeadly, kOpen}, {30, -20}, true, {0, 0}, {0, 0}, 1},
        {"deadly right hides the excess from the top", {kBlock, kDeadly, kOpen, kOpen}, {60, 40}, false, {0, 0}, {0, 0}, 1},
        {"deadly left after a blocking top", {kBlock, kOpen, kOpen, kDeadly}, {5, 40}, false, {0, 0}, {0, -4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setEdges(c.edges);
        g_banner = c.banner;
        kills = 0;
        pushes.clear();
        // A new camera starts at position (0, 0), so no row inherits the shift of the row before
        // and the position after one update is the move itself.
        KXPGameFieldCamera* camera = KXPGameFieldCamera::create();
        camera->setModel(world);
        // The target has to follow setModel, which resets it.
        camera->setTarget(c.target);
        camera->update(FieldDriver::kStep);
        EXPECT_NEAR(camera->getPosition().x, c.position.x, 1e-4);
        EXPECT_NEAR(camera->getPosition().y, c.position.y, 1e-4);
        // The last move has the opposite sign to the field's shift: a field shifted by -12 reports
        // a move of 12, the way the view travelled over the field.
        EXPECT_NEAR(camera->getLastMove().x, -c.position.x, 1e-4);
        EXPECT_NEAR(camera->getLastMove().y, -c.position.y, 1e-4);
        EXPECT_EQ(kills, c.kills);
        if (c.push.x == 0.0f && c.push.y == 0.0f) {
            EXPECT_TRUE(pushes.empty());
        } else {
            // The size check guards pushes[0] below. As an ASSERT it leaves the whole test, so the
            // remaining rows are not run after a failure here.
            ASSERT_EQ(pushes.size(), 1u);
            EXPECT_NEAR(pushes[0].x, c.push.x, 1e-4);
            EXPECT_NEAR(pushes[0].y, c.push.y, 1e-4);
        }
    }
}

TEST_F(GameFieldCameraTest, TheFrameKeepsToTheDesignAreaInAWindowOfAnotherShape)
{
    // The 64 x 48 design in a taller and in a wider window: the spare room round the design area
    // shows more of the field but moves no edge, so a fall dies at the same depth at every shape.
    struct Shape {
        const char* name;
        float width, height;
        sg::ScreenFitPolicy policy;
    };
    // A frame measured from the whole window would fail here: 0.75 * 256 puts the right side at
    // 192 in the wider shape, and the target at x = 60 would no longer move the field by -12.
    const Shape shapes[] = {{"design shape", 64, 48, sg::kScreenFitStretch},
                            {"taller", 64, 192, sg::kScreenFitFixedWidth},
                            {"wider", 256, 48, sg::kScreenFitFixedHeight}};
    setEdges({kOpen, kOpen, kDeadly, kOpen});
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto* view = static_cast<sg::SGEGLView*>(director->getOpenGLView());
        view->setFrameSize(shape.width, shape.height);
        // The window is reshaped before the camera gets its model, because setModel is what works
        // out the frame.
        view->setDesignResolutionSize(64, 48, shape.policy);
        struct Case {
            sg::SGPoint target;
            float x; // the camera's x after one update
            int kills;
        };
        // The first two targets lie on either side of the deadly bottom at -28. The other two go
        // past the open sides: 60 - 48 = 12 moves the field left, 16 - 5 = 11 moves it right.
        for (const Case& c : {Case{{30, -20}, 0, 0}, Case{{30, -35}, 0, 1}, Case{{60, 20}, -12, 0}, Case{{5, 20}, 11, 0}}) {
            kills = 0;
            KXPGameFieldCamera* camera = KXPGameFieldCamera::create();
            camera->setModel(world);
            camera->setTarget(c.target);
            camera->update(FieldDriver::kStep);
            EXPECT_EQ(kills, c.kills) << c.target.x << ", " << c.target.y;
            EXPECT_NEAR(camera->getPosition().x, c.x, 1e-4) << c.target.x << ", " << c.target.y;
        }
    }
    // The director keeps the design's place in the window: later cases get the design shape back.
    auto* view = static_cast<sg::SGEGLView*>(director->getOpenGLView());
    // The loop above uses EXPECT and no ASSERT, so this restore is reached even when a check
    // fails.
    view->setFrameSize(64, 48);
    view->setDesignResolutionSize(64, 48, sg::kScreenFitStretch);
}

// On the screen the point gains 2 - 1 = 1 in x and 0.5 in y per frame, so it reaches the right
// side after 18 frames and the top after 32. From then on the field has to match its speed, well
// before the 60 frames are over.
TEST_F(GameFieldCameraTest, FollowsAMovingPointInsideTheFrameAtTheDirectorsFixedStep)
{
    // The field scrolls 1 point per frame along +x; the point runs at 2 per frame and climbs.
    gameplay()->setCurrentGameSpeed(1.0f);
    KXPGameFieldCamera* camera = KXPGameFieldCamera::create();
    camera->setModel(world);
    sg::SGScene* scene = sg::SGScene::create();
    scene->addChild(camera);
    FieldDriver* driver = FieldDriver::create(camera);
    scene->addChild(driver);
    sg::SGPoint point(30, 20);
    // The target is in field coordinates and does not account for the scroll; the camera has to
    // combine the two.
    driver->beforeCamera = [&] {
        point = point + sg::SGPoint(2.0f, 0.5f);
        camera->setTarget(point);
    };
    float worst = 0.0f;
    driver->afterCamera = [&] {
        const sg::SGPoint screen = onScreen(*camera, point);
        // Overshoot past the right, top and left sides, kept at 0 while the point is inside. The
        // point only climbs, so the bottom is not measured.
        worst = std::max({worst, screen.x - 48.0f, screen.y - 36.0f, 16.0f - screen.x});
    };
    director->runWithScene(scene);
    // The first loop gives no update, so 61 loops make 60 frames; the ASSERT below holds that
    // count, on which the expected positions rest.
    for (int frame = 0; frame < 61; ++frame) {
        director->mainLoop();
    }
    ASSERT_EQ(driver->frames, 60);
    EXPECT_LE(worst, 1e-3f) << "the point never leaves the frame";
    // After 60 frames the point is at (30 + 120, 20 + 30) = (150, 50), so the camera must stand at
    // (48 - 150, 36 - 50) = (-102, -14).
    EXPECT_NEAR(onScreen(*camera, point).x, 48.0f, 1e-3) << "held at the right side";
    EXPECT_NEAR(onScreen(*camera, point).y, 36.0f, 1e-3) << "held at the top";
    EXPECT_NEAR(camera->getLastMove().x, 2.0f, 1e-3) << "the field moves as fast as the point";
    EXPECT_EQ(kills, 0);
    EXPECT_TRUE(pushes.empty());

    // A follow factor below 1 lets the field catch up by that share of the excess per update.
    camera->setFollowFactor(0.5f);
    // Subtracting the camera's position turns the screen point (58, 30) into field coordinates.
    // The update scrolls by 1 first, which brings the point to 57 on the screen, and then closes
    // half of the remaining excess of 9: 1 + 4.5 = 5.5 in all.
    camera->setTarget(sg::SGPoint(58, 30) - camera->getPosition());
    const float before = camera->getPosition().x;
    camera->update(FieldDriver::kStep);
    EXPECT_NEAR(camera->getPosition().x, before - 1.0f - 0.5f * 9.0f, 1e-3);
}

// The character starts at 40 and gains 3 - 1 = 2 per frame on the screen, so it meets the right
// side at 48 after 4 frames and is then pushed back by 2 in each one.
TEST_F(GameFieldCameraTest, BlockingAndDeadlyEdgesHoldTheCharactersWhileTheFieldOnlyScrolls)
{
    // Blocking right: a character running ahead of the 1-point scroll is pushed back each frame.
    gameplay()->setCurrentGameSpeed(1.0f);
    setEdges({kOpen, kBlock, kDeadly, kOpen});
    KXPGameFieldCamera* camera = KXPGameFieldCamera::create();
    camera->setModel(world);
    sg::SGScene* scene = sg::SGScene::create();
    scene->addChild(camera);
    FieldDriver* driver = FieldDriver::create(camera);
    scene->addChild(driver);
    sg::SGPoint character(40, 20);
    bool dead = false;
    float killedAt = 0.0f;
    // Replaces the fixture's recording handlers with ones that act on the character, closing the
    // loop: a push changes the position from which the next frame's target is made. Only the first
    // kill records the height.
    KXPGameFieldCamera::setCharacterHandlers({[&] {
                                                  if (!dead) {
                                                      killedAt = onScreen(*camera, character).y;
                                                  }
                                                  ++kills;
                                                  dead = true;
                                              },
                                              [&](const sg::SGPoint& offset) { character = character + offset; }});
    sg::SGPoint velocity(3.0f, 0.0f);
    driver->beforeCamera = [&] {
        // A dead character neither moves nor sets a new target, so killedAt and the last target
        // stay those of the fatal frame.
        if (!dead) {
            character = character + velocity;
            camera->setTarget(character);
        }
    };
    float ahead = 0.0f;
    driver->afterCamera = [&] { ahead = std::max(ahead, onScreen(*camera, character).x - 48.0f); };
    director->runWithScene(scene);
    for (int frame = 0; frame < 31; ++frame) {
        director->mainLoop();
    }
    ASSERT_EQ(driver->frames, 30);
    EXPECT_NEAR(camera->getPosition().x, -30.0f, 1e-3) << "only the game speed moves the field";
    EXPECT_NEAR(camera->getPosition().y, 0.0f, 1e-6);
    EXPECT_LE(ahead, 1e-3f);
    EXPECT_NEAR(onScreen(*camera, character).x, 48.0f, 1e-3);

    // Deadly bottom: falling below the frame (40 points lower without a banner) kills; the field does
    // not follow the character down.
    velocity = sg::SGPoint(0.0f, -3.0f);
    for (int frame = 0; frame < 40; ++frame) {
        director->mainLoop();
    }
    EXPECT_TRUE(dead);
    EXPECT_FLOAT_EQ(killedAt, -31.0f) << "killed in the first frame below the frame";
    // The dead stay the target (the tracked point keeps the last one) and are told again each frame.
    EXPECT_GE(kills, 1);
    EXPECT_NEAR(camera->getPosition().y, 0.0f, 1e-6);
}

// Turning (0, 4) by -90 degrees gives (4, 0), and the field shifts against it, to x = -4. The
// speed is still 0, so no scroll mixes into this first half.
TEST_F(GameFieldCameraTest, AlignedBordersTurnTheExcessAgainstTheGameDirection)
{
    set<KXAttributeBool>(*world, "Align Camera Borders", true);
    gameplay()->setGameplayAngleDirection(90.0f);
    KXPGameFieldCamera* camera = KXPGameFieldCamera::create();
    camera->setModel(world);
    camera->setTarget(sg::SGPoint(30, 40));
    camera->update(FieldDriver::kStep);
    EXPECT_NEAR(camera->getPosition().x, -4.0f, 1e-4) << "the excess (0, 4) turned by -90 degrees";
    EXPECT_NEAR(camera->getPosition().y, 0.0f, 1e-4);

    // With a speed the field scrolls against the direction, (0, -1) at 90 degrees.
    gameplay()->setCurrentGameSpeed(2.0f);
    // Back to the origin, so the shift of -4 does not enter the second half. The target (30, 20)
    // stays inside the frame even after scrolling, which leaves the scroll of 2 as the only
    // movement.
    camera->setPosition(sg::SGPoint());
    camera->setTarget(sg::SGPoint(30, 20));
    camera->update(FieldDriver::kStep);
    EXPECT_NEAR(camera->getPosition().x, 0.0f, 1e-4);
    EXPECT_NEAR(camera->getPosition().y, 2.0f, 1e-4);
}

// The world's edges are all deadly and the target is far outside, yet without setModel none of it
// may count: no kill, and just the scroll of 2.
TEST_F(GameFieldCameraTest, WithoutAModelOrTargetTheCameraOnlyScrolls)
{
    gameplay()->setCurrentGameSpeed(2.0f);
    setEdges({kDeadly, kDeadly, kDeadly, kDeadly});
    KXPGameFieldCamera* camera = KXPGameFieldCamera::create();
    // Resetting the frame with no model must be harmless and leave an empty rectangle.
    camera->resetFrame();
    EXPECT_TRUE(camera->frameRect().equals(sg::SGRect()));
    camera->setTarget(sg::SGPoint(500, 500));
    camera->update(FieldDriver::kStep);
    EXPECT_NEAR(camera->getPosition().x, -2.0f, 1e-4);
    EXPECT_NEAR(camera->getPosition().y, 0.0f, 1e-4);
    EXPECT_EQ(kills, 0);

    // The model resets the frame and the target; a target of exactly (0, 0) is ignored.
    camera->setModel(world);
    EXPECT_TRUE(camera->frameRect().equals(sg::SGRect(16, 12, 32, 24)));
    EXPECT_TRUE(camera->target().equals(sg::SGPoint()));
    // The update above scrolled the field by 2, so this shows that setModel clears the last move
    // as well.
    EXPECT_TRUE(camera->getLastMove().equals(sg::SGPoint()));
    camera->setTarget(sg::SGPoint(20, 20));
    // The origin stands for "no target", so this call must leave (20, 20) in place.
    camera->setTarget(sg::SGPoint());
    EXPECT_TRUE(camera->target().equals(sg::SGPoint(20, 20)));
}

// Empty handlers select the default route for a kill. The controller is purged before, so one from
// an earlier case cannot answer, and after, so none is left behind.
TEST_F(GameFieldCameraTest, KillsGoToTheCurrentInputControllerByDefault)
{
    KXPGameFieldCamera::setCharacterHandlers({});
    setEdges({kOpen, kOpen, kDeadly, kOpen});
    KXPInputController::purge();
    KXPGameFieldCamera* camera = KXPGameFieldCamera::create();
    camera->setModel(world);
    // 72 points below the deadly side at -28; a deadly side does not pull the field along, so the
    // camera's y must stay 0.
    camera->setTarget(sg::SGPoint(30, -100));
    camera->update(FieldDriver::kStep);
    EXPECT_NE(KXPInputController::current(), nullptr);
    EXPECT_NEAR(camera->getPosition().y, 0.0f, 1e-6);
    KXPInputController::purge();
}

TEST_F(GameFieldCameraTest, FixturesCountAsInViewOnlyWhollyInsideTheWidenedFrame)
{
    KXPGameFieldCamera* camera = KXPGameFieldCamera::create();
    camera->setModel(world);
    // The frame (16, 12, 32, 24) widened by 10: (6, 2) to (58, 46) points, (0.3, 0.1) to (2.9, 2.3) m.
    b2World physics(b2Vec2(0.0f, 0.0f));
    const auto fixtureAt = [&](float x, float y) {
        b2BodyDef definition;
        definition.position.Set(x, y);
        b2Body* body = physics.CreateBody(&definition);
        b2PolygonShape box;
        // Half sizes, so each box is 0.5 m wide and high. CreateFixture copies the shape, which
        // lets the local one go out of scope.
        box.SetAsBox(0.25f, 0.25f);
        return body->CreateFixture(&box, 1.0f);
    };
    b2Fixture* inside = fixtureAt(1.0f, 1.0f);
    // Spans about 2.55 to 3.05 m and so crosses the right limit at 2.9; the next box reaches down
    // to about -0.05 m, under the lower limit at 0.1.
    b2Fixture* straddling = fixtureAt(2.8f, 1.0f);
    b2Fixture* below = fixtureAt(1.0f, 0.2f);
    EXPECT_TRUE(camera->isFixtureInView(inside));
    EXPECT_FALSE(camera->isFixtureInView(straddling));
    EXPECT_FALSE(camera->isFixtureInView(below));
    EXPECT_FALSE(camera->isFixtureInView(nullptr));

    // The field moved 40 points left: the view now starts at 2.3 m.
    camera->setPosition(sg::SGPoint(-40, 0));
    // The 40 points are 2 m, so the view spans 2.3 to 4.9 m: the box at 0.75 to 1.25 has dropped
    // out, and the one at 2.55 to 3.05 now fits whole.
    EXPECT_FALSE(camera->isFixtureInView(inside));
    EXPECT_TRUE(camera->isFixtureInView(straddling));

    // A disabled body has no box to test.
    straddling->GetBody()->SetEnabled(false);
    EXPECT_FALSE(camera->isFixtureInView(straddling));
}

// The inner object was added without a depth, so the 7 can only come from its parent, the object
// placed directly under the camera. The second half gives an object depth 3 under a plain node:
// that node is no camera layer, so the depth is not taken and the result is 0.
TEST_F(GameFieldCameraTest, RuntimeObjectsFindTheirDepthUnderTheCamera)
{
    KXPGameFieldCamera* camera = KXPGameFieldCamera::create();
    auto* object = new KXPObject(KXModelObject::create());
    object->autorelease();
    auto* inner = new KXPObject(KXModelObject::create());
    inner->autorelease();
    object->addChild(inner);
    camera->addChild(object, 7);
    EXPECT_TRUE(KXPObject::isCameraLayer(camera, nullptr));
    EXPECT_EQ(inner->worldZOrder(), 7) << "the outermost object's depth under the camera";

    auto* other = new sg::SGNode();
    other->init();
    other->autorelease();
    auto* loose = new KXPObject(KXModelObject::create());
    loose->autorelease();
    other->addChild(loose, 3);
    EXPECT_FALSE(KXPObject::isCameraLayer(other, other));
    EXPECT_EQ(loose->worldZOrder(), 0);
}

} // namespace
