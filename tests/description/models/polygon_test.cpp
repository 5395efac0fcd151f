/*
 * Checks polygon and circle models: convexity, the Box2D fixture definitions built from them,
 * vertex editing, and the msgpack and dictionary forms. Small helpers turn lists of float pairs
 * into models and read the vertices back as pairs, so one expectation can compare a whole outline.
 * The circle goes through the same vertex interface, with its centre as vertex 0 and a rim point
 * as vertex 1. The msgpack test installs its key numbers before it reads or packs a model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <box2d/box2d.h>
#include <msgpack.hpp>

#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/attributes/KXMessagePackReader.h"
#include "description/models/shapes/KXModelCircle.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/KXModelListener.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

// Plain pairs compare with == and are printed by gtest, so a test can state a whole outline, order
// included.
Points pointsOf(const KXModelPolygon& polygon)
{
    Points result;
    for (const sg::SGPoint& point : polygon.points()) {
        result.emplace_back(point.x, point.y);
    }
    return result;
}

// T is KXModelPolygon unless named. With KXModelCircle the first pair becomes the centre and the
// second the rim; an empty list gives a model without vertices.
template <class T = KXModelPolygon>
std::shared_ptr<T> shape(const Points& points)
{
    std::shared_ptr<T> polygon = T::create();
    for (const auto& point : points) {
        polygon->addPoint(sg::SGPoint(point.first, point.second), true);
    }
    return polygon;
}

// Only modelChanged is counted. Tests compare the running total after a group of edits, so a step
// that should stay silent shows up as a wrong total.
class CountingListener : public KXModelListener {
public:
    void modelChanged(const std::shared_ptr<KXModel>&) override { ++changes; }
    void attributeChanged(KXBaseAttribute*, KXAttributeChangeKind) override {}
    void childAdded(const std::shared_ptr<KXModel>&, const std::shared_ptr<KXModel>&) override {}
    void childRemoved(const std::shared_ptr<KXModel>&, const std::shared_ptr<KXModel>&) override {}
    void allChildrenRemoved(const std::shared_ptr<KXModel>&) override {}
    int changes = 0;
};

// A fixture definition whose shape is freed with it.
struct Fixture {
    // Takes ownership of d.shape, which b2FixtureDef holds as a raw pointer; null is accepted. The
    // copied definition points at the same shape, so its pointer is valid only while this object
    // lives.
    explicit Fixture(const b2FixtureDef& d)
        : definition(d)
        , shape(d.shape)
    {
    }
    b2FixtureDef definition;
    std::unique_ptr<const b2Shape> shape;
};

// The shape must be a non-null b2PolygonShape, since the cast is unchecked. Box2D builds a convex
// hull and may reorder the vertices, so sorting by x, then y makes the result independent of the
// hull's starting corner.
Points vertices(const b2Shape* shape)
{
    Points result;
    const auto* polygon = static_cast<const b2PolygonShape*>(shape);
    for (int32 i = 0; i < polygon->m_count; ++i) {
        result.emplace_back(polygon->m_vertices[i].x, polygon->m_vertices[i].y);
    }
    std::sort(result.begin(), result.end());
    return result;
}

// unpackInto writes 1, 5 and 6 by hand for id, points and oneWayCollisionVector, so this table and
// that function must change together.
void installKeys()
{
    KXMessagePackKeys::setKeys({{"id", 1}, {"Class Name", 2}, {"Name", 3}, {"value", 4}, {"points", 5},
                                {"oneWayCollisionVector", 6}});
}

// Reads a polygon map written as raw msgpack: {id: 7, points: <points>, oneWayCollisionVector: (1, 0)}.
template <class Write>
void unpackInto(KXModelPolygon& polygon, Write writePoints)
{
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    // The header promises three key and value pairs. writePoints therefore has to pack exactly one
    // object, the value of key 5, or the pairs after it would shift.
    packer.pack_map(3);
    packer.pack(1u);
    packer.pack(7u);
    packer.pack(5u);
    writePoints(packer);
    packer.pack(6u);
    packer.pack(std::vector<float>{1.0f, 0.0f});
    std::size_t offset = 0;
    // The handle owns the memory behind the unpacked object, so it has to stay alive until the
    // polygon has read the map.
    const msgpack::object_handle handle = KXMessagePackReader::unpack(buffer.data(), buffer.size(), offset);
    polygon.unpack(KXMessagePackMap::fromObject(handle.get()));
}

} // namespace

// The first triple of vertices sets the turn that later ones are held to, and both windings pass.
// In the small triangle the edges (0.5, 0.5) and (-0.3, 0.4) have the cross product 0.2 + 0.15 =
// 0.35, which counts as 0.
TEST(Polygon, Convexity)
{
    const struct {
        Points points;
        bool convex;
    } cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true},
        {{{0, 0}, {1, 0}, {2, 0}, {2, 5}, {1, -5}}, true},          // first triple 0: every later one passes
        {{{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}}, false},     // second triple 0 after a negative first
        {{{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}}, false},      // a dent
        {{{0, 0}, {0.5f, 0.5f}, {0.2f, 0.9f}}, true},               // every |cross| below 1 counts as 0
        {{{0, 0}, {10, 0}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shape(c.points)->isConvex(), c.convex) << ::testing::PrintToString(c.points);
    }
    // An empty circle is convex while a two-vertex polygon is not, so the circle does not follow
    // the polygon's vertex rule.
    EXPECT_TRUE(shape<KXModelCircle>({})->isConvex());
}

// Coordinates are multiplied by the x and y scale, divided by 20, and y is negated: at scale 1 the
// corner (10, 10) lands at (0.5, -0.5).
TEST(Polygon, FixtureDefinitions)
{
    const Points unitSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Fixture square(shape(unitSquare)->createFixtureDef(1.0f, 1.0f));
    ASSERT_NE(square.shape, nullptr);
    EXPECT_EQ(square.shape->GetType(), b2Shape::e_polygon);
    // Listed in the sorted order that vertices() returns. Exact comparison works because 0.5 is
    // representable and a negated zero equals 0.0.
    const Points expected = {{0.0f, -0.5f}, {0.0f, 0.0f}, {0.5f, -0.5f}, {0.5f, 0.0f}};
    EXPECT_EQ(vertices(square.shape.get()), expected);
    // These equal the b2FixtureDef defaults, so a caller wanting other material or filter values
    // has to set them on the definition afterwards.
    EXPECT_FLOAT_EQ(square.definition.friction, 0.2f);
    EXPECT_EQ(square.definition.restitution, 0.0f);
    EXPECT_EQ(square.definition.density, 0.0f);
    EXPECT_FALSE(square.definition.isSensor);
    EXPECT_EQ(square.definition.filter.categoryBits, 0x0001);
    EXPECT_EQ(square.definition.filter.maskBits, 0xFFFF);
    EXPECT_EQ(square.definition.filter.groupIndex, 0);

    // No shape: nothing, two vertices, vertices closer than 0.05 m, or all on one line.
    const struct {
        Points points;
        float scale;
    } invalid[] = {
        {{}, 1.0f},
        {{{0, 0}, {10, 0}}, 1.0f},
        {unitSquare, 0.04f},
        {{{0, 0}, {10, 0}, {20, 0}}, 1.0f},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.5f}}, 1.0f},
    };
    // The distance limit applies after conversion. At scale 0.04 the square's sides are 10 * 0.04
    // / 20 = 0.02 m, and in the last row (0, 0.5) lies 0.5 / 20 = 0.025 m from the first vertex.
    // One close pair rejects the whole outline, even with four good corners.
    for (const auto& c : invalid) {
        const std::shared_ptr<KXModelPolygon> polygon = shape(c.points);
        Fixture fixture(polygon->createFixtureDef(c.scale, c.scale));
        EXPECT_EQ(fixture.shape, nullptr) << ::testing::PrintToString(c.points);
        // isValidShape has to agree with createFixtureDef: false where no shape is made.
        EXPECT_FALSE(polygon->isValidShape(c.scale, c.scale));
    }
    EXPECT_TRUE(shape(unitSquare)->isValidShape(1.0f, 1.0f));

    // Vertices past the eighth are left out of the Box2D polygon.
    Points many;
    // Points 0.6 rad apart on a circle: the last angle is 9 * 0.6 = 5.4, short of a full turn, so
    // no two coincide, and neighbours are about 3 m apart after conversion.
    for (int i = 0; i < 10; ++i) {
        many.emplace_back(100.0f * std::cos(i * 0.6f), 100.0f * std::sin(i * 0.6f));
    }
    Fixture tenVertices(shape(many)->createFixtureDef(1.0f, 1.0f));
    ASSERT_NE(tenVertices.shape, nullptr);
    // An upper bound and not an exact count, because the hull step may keep fewer vertices than it
    // is given.
    EXPECT_LE(static_cast<const b2PolygonShape*>(tenVertices.shape.get())->m_count, b2_maxPolygonVertices);
}

// With scale (-2, 3) the centre (10, 20) becomes (10 * -2 / 20, -20 * 3 / 20) = (-1, -3). The
// radius follows the magnitude of the x scale alone: 30 * 2 / 20 = 3, where the y scale would give
// 4.5.
TEST(Polygon, CircleFixtures)
{
    const std::shared_ptr<KXModelCircle> circle = shape<KXModelCircle>({{10, 20}, {40, 20}});
    Fixture fixture(circle->createFixtureDef(-2.0f, 3.0f));
    ASSERT_NE(fixture.shape, nullptr);
    ASSERT_EQ(fixture.shape->GetType(), b2Shape::e_circle);
    const auto* disc = static_cast<const b2CircleShape*>(fixture.shape.get());
    EXPECT_FLOAT_EQ(disc->m_p.x, -1.0f);
    EXPECT_FLOAT_EQ(disc->m_p.y, -3.0f);
    EXPECT_FLOAT_EQ(disc->m_radius, 3.0f);
    EXPECT_TRUE(circle->isValidShape(1.0f, 1.0f));
    EXPECT_FALSE(shape<KXModelCircle>({})->isValidShape(1.0f, 1.0f));
    Fixture empty(shape<KXModelCircle>({})->createFixtureDef(1.0f, 1.0f));
    EXPECT_EQ(empty.shape, nullptr);
}

// A last argument of false lets an edit notify listeners, true keeps it silent. An edit with an
// index out of range changes nothing and does not notify.
TEST(Polygon, Editing)
{
    const std::shared_ptr<KXModelPolygon> polygon = shape({{0, 0}, {1, 1}});
    CountingListener listener;
    polygon->addListener(&listener);

    // Index 2 equals the vertex count and appends, 0 puts the vertex in front, and 9 and -1 are
    // ignored, which leaves two notifications.
    polygon->insertPoint(2, sg::SGPoint(2, 2), false);
    polygon->insertPoint(0, sg::SGPoint(-1, -1), false);
    polygon->insertPoint(9, sg::SGPoint(5, 5), false);
    polygon->insertPoint(-1, sg::SGPoint(5, 5), false);
    EXPECT_EQ(pointsOf(*polygon), (Points{{-1, -1}, {0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(listener.changes, 2);

    polygon->setPoint(1, sg::SGPoint(0, 0), false);
    polygon->setPoint(4, sg::SGPoint(7, 7), false);
    EXPECT_EQ(listener.changes, 3) << "an equal vertex notifies, an index past the end does not";
    // The silent removal leaves three vertices, so index 3 is past the end for the next call.
    polygon->removePoint(0, true);
    polygon->removePoint(3, false);
    EXPECT_EQ(pointsOf(*polygon), (Points{{0, 0}, {1, 1}, {2, 2}}));
    // Reading past the end gives a point with x 0 instead of failing.
    EXPECT_EQ(polygon->point(7).x, 0.0f);
    // Only the first call has vertices to remove; clearing an empty polygon does not notify.
    polygon->removeAllPoints(false);
    polygon->removeAllPoints(false);
    EXPECT_EQ(listener.changes, 4);
    EXPECT_TRUE(polygon->isEmpty());

    // A width of 0 discards the given height too and falls back to 120 x 80 around the origin. The
    // second rectangle is appended, shifted by the negated point: x runs from -20 - 10 to 20 - 10,
    // y from -10 - 5 to 10 - 5. Four new vertices cost one notification.
    polygon->addRectangle(sg::SGSize(0, 50), sg::SGPoint(), false);
    polygon->addRectangle(sg::SGSize(40, 20), sg::SGPoint(10, 5), true);
    EXPECT_EQ(pointsOf(*polygon), (Points{{-60, -40}, {60, -40}, {60, 40}, {-60, 40},
                                          {-30, -15}, {10, -15}, {10, 5}, {-30, 5}}));
    EXPECT_EQ(listener.changes, 5);
    // The listener is declared after the polygon and is destroyed first, so it is detached while
    // both still exist.
    polygon->removeListener(&listener);
}

TEST(Polygon, ReadingKeepsEightVertices)
{
    installKeys();
    const std::shared_ptr<KXModelPolygon> polygon = KXModelPolygon::create();
    // Ten integer vertices (i, -i) are offered and the first eight kept, so index 7 holds (7, -7).
    unpackInto(*polygon, [](msgpack::packer<msgpack::sbuffer>& packer) {
        packer.pack_array(10);
        for (int i = 0; i < 10; ++i) {
            packer.pack(std::vector<int>{i, -i});
        }
    });
    EXPECT_EQ(polygon->pointCount(), 8);
    EXPECT_EQ(polygon->point(7).y, -7.0f);
    EXPECT_EQ(polygon->oneWayCollisionVector().x, 1.0f);
    EXPECT_EQ(polygon->id(), 7u);

    // A malformed vertex fails and keeps the vertices held.
    EXPECT_THROW(unpackInto(*polygon,
                            [](msgpack::packer<msgpack::sbuffer>& packer) {
                                packer.pack_array(1);
                                packer.pack(std::vector<float>{1, 2, 3});
                            }),
                 msgpack::type_error);
    EXPECT_EQ(polygon->pointCount(), 8);

    // Round trip through pack, with a circle.
    const std::shared_ptr<KXModelCircle> circle = shape<KXModelCircle>({{1, 2}, {4, 6}});
    // The zone backs the objects in the map, so it is declared first and outlives it.
    msgpack::zone zone;
    KXMessagePackMap written(zone);
    circle->pack(written);
    const std::shared_ptr<KXModelCircle> read = KXModelCircle::create();
    read->unpack(KXMessagePackMap::fromObject(written.toObject()));
    EXPECT_EQ(pointsOf(*read), pointsOf(*circle));
    EXPECT_FLOAT_EQ(read->radius(), 5.0f);
}

// initWithDictionary adds to the vertices already held, so (9, 9) stays in front. To get only the
// dictionary's outline, start from an empty polygon.
TEST(Polygon, DictionaryFormAppends)
{
    const std::shared_ptr<KXModelPolygon> source = shape({{1.5f, 2}, {3, -4}});
    sg::SGDictionary* dictionary = source->attributesDictionary();
    const std::shared_ptr<KXModelPolygon> target = shape({{9, 9}});
    target->initWithDictionary(dictionary);
    EXPECT_EQ(pointsOf(*target), (Points{{9, 9}, {1.5f, 2}, {3, -4}}));
}

TEST(Circle, Editing)
{
    const std::shared_ptr<KXModelCircle> circle = KXModelCircle::create();
    EXPECT_EQ(circle->radius(), 0.0f);
    // On an empty circle insertPoint uses neither the index nor the point and creates a default
    // circle of radius 30 at the origin.
    circle->insertPoint(5, sg::SGPoint(9, 9), true);
    EXPECT_EQ(pointsOf(*circle), (Points{{0, 0}, {30, 0}}));
    // A circle holds at most two vertices, so both additions are dropped.
    circle->insertPoint(0, sg::SGPoint(9, 9), true);
    circle->addPoint(sg::SGPoint(1, 1), true);
    EXPECT_EQ(circle->pointCount(), 2);

    // Moving the centre carries the rim along, (30, 0) to (40, 10), and the radius stays 30.
    // Moving the rim leaves the centre alone and changes the radius.
    circle->setPoint(0, sg::SGPoint(10, 10), true);
    EXPECT_EQ(pointsOf(*circle), (Points{{10, 10}, {40, 10}}));
    circle->setPoint(1, sg::SGPoint(10, 20), true);
    EXPECT_EQ(pointsOf(*circle), (Points{{10, 10}, {10, 20}}));
    EXPECT_FLOAT_EQ(circle->radius(), 10.0f);

    // Removing the rim takes the centre with it.
    circle->removePoint(1, true);
    EXPECT_TRUE(circle->isEmpty());
    circle->addPoint(sg::SGPoint(3, 4), true);
    EXPECT_FLOAT_EQ(circle->radius(), 5.0f) << "a lone centre measures from the origin";
}

// The expected radii are a fifth of width plus height: 50 x 50 gives 20, -10 x 40 gives 6, 100 x
// -20 gives 16. The sums 0 and -10 fall back to 30. The centre is the negated point, and the rim
// lies one radius to its right.
TEST(Circle, FitsRectangles)
{
    const struct {
        float width;
        float height;
        float radius;
    } cases[] = {{50, 50, 20}, {0, 0, 30}, {-10, 40, 6}, {100, 0, 20}, {100, -20, 16}, {-5, -5, 30}};
    for (const auto& c : cases) {
        const std::shared_ptr<KXModelCircle> circle = KXModelCircle::create();
        circle->addRectangle(sg::SGSize(c.width, c.height), sg::SGPoint(2, 3), true);
        EXPECT_EQ(pointsOf(*circle), (Points{{-2, -3}, {c.radius - 2, -3}})) << c.width << " x " << c.height;
    }

    const std::shared_ptr<KXModelCircle> full = shape<KXModelCircle>({{0, 0}, {5, 0}});
    CountingListener listener;
    full->addListener(&listener);
    // A full circle gains no vertex, yet one notification is still sent.
    full->addRectangle(sg::SGSize(50, 50), sg::SGPoint(), false);
    EXPECT_EQ(full->pointCount(), 2);
    EXPECT_EQ(listener.changes, 1);
    full->removeListener(&listener);

    // The rectangle's centre (-1, -1) fills the free second slot and so becomes the rim; its own
    // rim point (19, -1) finds no room.
    const std::shared_ptr<KXModelCircle> centreOnly = shape<KXModelCircle>({{7, 7}});
    centreOnly->addRectangle(sg::SGSize(50, 50), sg::SGPoint(1, 1), true);
    EXPECT_EQ(pointsOf(*centreOnly), (Points{{7, 7}, {-1, -1}}));
}
