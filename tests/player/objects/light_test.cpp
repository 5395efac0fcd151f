#include <cmath>
#include <memory>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/store/KXModelController.h"
#include "player/objects/KXLightFixturesQueryCallback.h"
#include "player/objects/KXPObjectAssetLight.h"
#include "player/progress/KXPSettingsController.h"
#include "tests/player/objects/ObjectModels.h"
#include "tests/player/objects/PhysicsWorld.h"

using objects_test::set;

namespace {

// A static body of one fixture whose object casts shadows.
class ShadowCaster : public KXPObjectAsset {
public:
    ShadowCaster(b2World* world, const b2Vec2& centre, const b2Shape& shape)
        : KXPObjectAsset(nullptr)
    {
        b2BodyDef definition;
        definition.position = centre;
        b2Body* body = world->CreateBody(&definition);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.userData.pointer = reinterpret_cast<uintptr_t>(this);
        body->CreateFixture(&fixture);
        setBody(body);
    }
    bool castsShadow() override { return true; }
};

b2PolygonShape box(float halfWidth, float halfHeight)
{
    b2PolygonShape shape;
    shape.SetAsBox(halfWidth, halfHeight);
    return shape;
}

class LightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KXModelController::shared()->clear();
        KXPSettingsController::shared()->setSlowLoad(false);
    }
    void TearDown() override
    {
        for (KXPObjectAsset* object : objects) {
            object->release();
        }
        KXPSettingsController::shared()->setSlowLoad(false);
        KXModelController::shared()->clear();
    }

    // A light at the origin (metres = points x 0.05) with that radius in metres.
    KXPObjectAssetLight* light(float radius, bool castShadow, const sg::SGPoint& at = sg::SGPoint())
    {
        auto model = KXModelController::shared()->createModel<KXModelObjectLight>();
        set<KXAttributeFloat>(*model, "Radius", radius);
        set<KXAttributeBool>(*model, "Cast Shadow", castShadow);
        auto* made = new KXPObjectAssetLight(model);
        made->setPosition(at);
        made->createPhysicsBody(physics.world(), false);
        objects.push_back(made);
        return made;
    }
    ShadowCaster* caster(const b2Vec2& centre, const b2Shape& shape)
    {
        auto* made = new ShadowCaster(physics.world(), centre, shape);
        objects.push_back(made);
        return made;
    }
    static float distance(const sg::SGPoint& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

    objects_test::PhysicsWorld physics;
    std::vector<KXPObjectAsset*> objects;
};

TEST_F(LightTest, WithoutShadowsOrOnASlowDeviceTheFanIsTheSquare)
{
    for (bool slow : {false, true}) {
        KXPSettingsController::shared()->setSlowLoad(slow);
        KXPObjectAssetLight* lamp = light(5.0f, slow);
        caster(b2Vec2(2.0f, 0.0f), box(0.5f, 0.5f));
        lamp->update(1.0f / 60);
        ASSERT_EQ(lamp->fanCount(), 5) << "slow " << slow;
        EXPECT_TRUE(lamp->fanPoint(0).equals(sg::SGPoint(0.0f, 0.0f)));
        EXPECT_TRUE(lamp->fanPoint(1).equals(sg::SGPoint(-100.0f, -100.0f)));
        EXPECT_TRUE(lamp->fanPoint(3).equals(sg::SGPoint(100.0f, 100.0f)));
        lamp->prepareFan();
        EXPECT_TRUE(lamp->fanPoint(5).equals(lamp->fanPoint(1))) << "closed";
        // A corner at Radius x 20 points maps to 0.5 +- 0.6 in the light map.
        for (int i = 1; i <= 5; ++i) {
            EXPECT_NEAR(std::fabs(lamp->fanTexCoords()[2 * i] - 0.5f), 0.6f, 1e-5);
        }
    }
}

TEST_F(LightTest, BoxCasterThrowsAShadowBehindIt)
{
    KXPObjectAssetLight* lamp = light(5.0f, true);
    caster(b2Vec2(2.0f, 0.0f), box(0.5f, 0.5f));
    lamp->update(1.0f / 60);

    // The four corners of the square, then the box's four corners pushed 0.005 m outward.
    ASSERT_EQ(lamp->vertexCount(), 8);
    const b2Vec2 corners[4] = {{1.5f, -0.5f}, {2.5f, -0.5f}, {2.5f, 0.5f}, {1.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        const b2Vec2 v = lamp->shadowVertex(4 + i);
        const b2Vec2 push = lamp->vertexOffset(4 + i);
        EXPECT_NEAR(push.Length(), 0.005f, 1e-6);
        EXPECT_NEAR(v.x - push.x, corners[i].x, 1e-5);
        EXPECT_NEAR(v.y - push.y, corners[i].y, 1e-5);
        // Outward: away from the box's centre.
        EXPECT_GT(push.x * (corners[i].x - 2.0f) + push.y * corners[i].y, 0.0f);
    }

    // No fan point reaches behind the box inside its shadow; rays past the near corners reach the
    // radius (100 points); the unlit corners of the square show at 141 points.
    int pastCorners = 0;
    int squareCorners = 0;
    for (int i = 1; i < lamp->fanCount(); ++i) {
        const sg::SGPoint p = lamp->fanPoint(i);
        const float angle = std::atan2(p.y, p.x);
        if (std::fabs(angle) < std::atan2(0.5f, 1.5f) - 0.01f) {
            EXPECT_LE(p.x, 30.0f + 1e-3) << "lit behind the box at (" << p.x << ", " << p.y << ")";
        }
        if (std::fabs(std::fabs(angle) - std::atan2(0.5f, 1.5f)) < 0.01f && std::fabs(distance(p) - 100.0f) < 0.2f) {
            ++pastCorners;
        }
        if (std::fabs(distance(p) - 141.42f) < 0.1f) {
            ++squareCorners;
        }
    }
    EXPECT_EQ(pastCorners, 2);
    EXPECT_EQ(squareCorners, 4);
}

// The drawn fan, triangle by triangle, turns one way round the centre, once: every triangle has an
// area (an empty one, two points on one ray, may come out of the rasteriser turned over and light
// its neighbour's edge twice) and their angles add up to a full turn, so no two overlap. With nothing
// in the square the fan covers the whole square.
TEST_F(LightTest, FanTurnsOnceRoundItsCentreWithNoEmptyTriangle)
{
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    const b2PolygonShape block = box(0.5f, 0.5f);
    struct Case {
        const char* name;
        const b2Shape* shape;
        b2Vec2 at;
    };
    // Each case 100 m from the last, out of the others' reach.
    float place = 0.0f;
    for (const Case& c : {Case{"nothing", nullptr, {}}, Case{"a block", &block, {2.0f, 0.0f}},
                          Case{"a block in a corner", &block, {3.0f, 3.5f}}, Case{"a circle", &circle, {0.0f, 3.0f}}}) {
        SCOPED_TRACE(c.name);
        place += 100.0f;
        KXPObjectAssetLight* lamp = light(5.0f, true, sg::SGPoint(place * 20.0f, 0.0f));
        if (c.shape != nullptr) {
            caster(c.at + b2Vec2(place, 0.0f), *c.shape);
        }
        lamp->update(1.0f / 60);
        lamp->prepareFan();
        ASSERT_GE(lamp->fanCount(), 5);
        double turned = 0.0;
        double area = 0.0;
        for (int i = 1; i < lamp->fanCount(); ++i) {
            const sg::SGPoint a = lamp->fanPoint(i);
            const sg::SGPoint b = lamp->fanPoint(i + 1);
            // Largest angle first: clockwise.
            const double cross = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
            EXPECT_LT(cross, -1e-3) << "triangle " << i << ": (" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y
                                    << ")";
            turned += std::atan2(-cross, static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y);
            area += -cross / 2.0;
        }
        EXPECT_NEAR(turned, 2.0 * b2_pi, 1e-4) << "once round";
        if (c.shape == nullptr) {
            EXPECT_NEAR(area, 200.0 * 200.0, 1.0) << "the whole square";
        } else {
            EXPECT_LT(area, 200.0 * 200.0 - 100.0) << "a shadow";
        }
    }
}

TEST_F(LightTest, LightInsideACasterShowsNothing)
{
    KXPObjectAssetLight* lamp = light(5.0f, true, sg::SGPoint(40.0f, 0.0f));
    caster(b2Vec2(2.0f, 0.0f), box(0.5f, 0.5f));
    lamp->update(1.0f / 60);
    EXPECT_EQ(lamp->fanCount(), 1);
}

TEST_F(LightTest, CircleCasterAddsItsTwoTangentPoints)
{
    KXPObjectAssetLight* lamp = light(5.0f, true);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    caster(b2Vec2(0.0f, 3.0f), circle);
    caster(b2Vec2(3.0f, 0.0f), circle);   // v = 0: the tangent points mirror about the centre's row
    lamp->update(1.0f / 60);
    ASSERT_EQ(lamp->vertexCount(), 8);
    for (int i = 4; i < 8; ++i) {
        const b2Vec2 tangent = lamp->shadowVertex(i) - lamp->vertexOffset(i);
        // The query reports the circles in its own order: the nearer centre is the one.
        const b2Vec2 up(0.0f, 3.0f);
        const b2Vec2 right(3.0f, 0.0f);
        const b2Vec2 centre = (tangent - up).Length() < (tangent - right).Length() ? up : right;
        // On the circle, and the ray from the light touches it there (perpendicular to the radius).
        EXPECT_NEAR((tangent - centre).Length(), 1.0f, 1e-4) << i;
        EXPECT_NEAR(b2Dot(tangent, tangent - centre), 0.0f, 1e-4) << i;
    }
}

// The shadow pass never writes past its arrays, however many casters surround the light.
TEST_F(LightTest, ManyEightSidedCastersStayWithinTheArrays)
{
    KXPObjectAssetLight* lamp = light(10.0f, true);
    b2Vec2 octagon[8];
    for (int k = 0; k < 8; ++k) {
        octagon[k].Set(0.2f * std::cos(k * b2_pi / 4), 0.2f * std::sin(k * b2_pi / 4));
    }
    b2PolygonShape shape;
    shape.Set(octagon, 8);
    ASSERT_EQ(shape.m_count, 8);
    for (int i = 0; i < 100; ++i) {
        const float angle = i * 2.0f * b2_pi / 100.0f;
        const float ring = 3.0f + (i % 4);
        caster(b2Vec2(ring * std::cos(angle), ring * std::sin(angle)), shape);
    }
    lamp->update(1.0f / 60);
    // 80 fixtures of 8 vertices and the 4 corners: the most one update produces.
    EXPECT_EQ(lamp->vertexCount(), KXPObjectAssetLight::kMaxUpdateVertices);
    EXPECT_LE(lamp->fanCount() + 1, KXPObjectAssetLight::kFanCapacity);
    EXPECT_GT(lamp->fanCount(), 644) << "most rays add two points";
    lamp->prepareFan();

    // Called again and again, the vertex list stops at its capacity.
    KXLightFixturesQueryCallback everything;
    b2AABB all;
    all.lowerBound.Set(-20.0f, -20.0f);
    all.upperBound.Set(20.0f, 20.0f);
    physics.world()->QueryAABB(&everything, all);
    ASSERT_EQ(everything.fixtures().size(), 80u);
    for (int call = 0; call < 4; ++call) {
        lamp->addShadowVertices(everything.fixtures());
        EXPECT_LE(lamp->vertexCount(), KXPObjectAssetLight::kVertexCapacity);
    }
    EXPECT_EQ(lamp->vertexCount(), KXPObjectAssetLight::kVertexCapacity);
}

TEST_F(LightTest, ZeroRadiusRemovedAndWorldlessLights)
{
    KXPObjectAssetLight* collapsed = light(0.0f, true);
    caster(b2Vec2(2.0f, 0.0f), box(0.5f, 0.5f));
    collapsed->update(1.0f / 60);   // rays of no length are not cast
    collapsed->prepareFan();
    for (int i = 1; i <= collapsed->fanCount(); ++i) {
        EXPECT_FLOAT_EQ(collapsed->fanTexCoords()[2 * i], 0.5f);
    }

    KXPObjectAssetLight* removed = light(5.0f, false);
    removed->setState(KXPObjectStateRemoved);
    EXPECT_EQ(removed->model(), nullptr);
    removed->update(1.0f / 60);
    EXPECT_EQ(removed->fanCount(), 0);
    EXPECT_EQ(removed->boundingBox().size.width, 0.0f);

    KXPObjectAssetLight* loose = light(5.0f, false);
    loose->createPhysicsBody(nullptr, false);
    loose->update(1.0f / 60);
    EXPECT_EQ(loose->fanCount(), 0);
    const sg::SGRect square = loose->boundingBox();
    EXPECT_FLOAT_EQ(square.origin.x, -100.0f);
    EXPECT_FLOAT_EQ(square.size.width, 200.0f);
}

TEST_F(LightTest, DrawColourIsPremultipliedAndFaded)
{
    KXPObjectAssetLight* lamp = light(5.0f, false);
    set<KXAttributeColor>(const_cast<KXBaseModelObject&>(*lamp->model()), "Color",
                          sg::sgColor4F{255.0f, 127.5f, 0.0f, 127.5f});
    lamp->setOpacityFactor(0.5f);
    const auto colour = lamp->drawColor();
    EXPECT_NEAR(colour[0], 0.25f, 1e-5);
    EXPECT_NEAR(colour[1], 0.125f, 1e-5);
    EXPECT_NEAR(colour[2], 0.0f, 1e-5);
    EXPECT_NEAR(colour[3], 0.25f, 1e-5);
}

} // namespace
