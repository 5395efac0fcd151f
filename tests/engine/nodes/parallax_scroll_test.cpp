/*
 * Tests a scrolling parallax layer that keeps one record per added child and moves its children by
 * velocity, wrapping those that leave the range. Adding turns a lower-left corner into a centre
 * position and stores the ratio, scroll offset and relative velocity in the record. An update then
 * combines these values with the velocity and time step passed in. The strip tests join the two
 * halves: the offsets computed while adding must be exactly what keeps the images contiguous while
 * wrapping. The range comes from the window size, which is set on the shared director before each
 * test.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/nodes/SGNode.h"
#include "engine/nodes/SGParallaxScrollNode.h"
#include "engine/nodes/SGParallaxScrollOffset.h"

using sg::SGArray;
using sg::SGNode;
using sg::SGParallaxScrollNode;
using sg::SGParallaxScrollOffset;
using sg::SGPoint;
using sg::SGSize;

namespace {

constexpr float kRangeWidth = 480.0f;
constexpr float kRangeHeight = 320.0f;

class ParallaxScroll : public ::testing::Test {
protected:
    // Must run before a node is created, since create copies the window size into the content size
    // that serves as the range.
    void SetUp() override { sg::SGDirector::sharedDirector()->setWinSize(SGSize(kRangeWidth, kRangeHeight)); }

    // The content size stays unscaled, so a 40 x 20 image at scale 2 covers 80 x 40. The result is
    // autoreleased and has to be retained by whoever keeps it.
    static SGNode* image(float width, float height, float scale = 1.0f) {
        auto* node = new SGNode();
        node->init();
        node->setContentSize(SGSize(width, height));
        node->setScale(scale);
        node->autorelease();
        return node;
    }

    // Records are stored in the order of adding; the index must be below the count, and the cast
    // relies on the array holding nothing but records.
    static SGParallaxScrollOffset* record(SGParallaxScrollNode* node, unsigned int index) {
        return static_cast<SGParallaxScrollOffset*>(node->getScrollOffsets()->objectAtIndex(index));
    }
};

::testing::AssertionResult at(const SGPoint& actual, float x, float y) {
    if (std::abs(actual.x - x) < 1e-3f && std::abs(actual.y - y) < 1e-3f) {
        return ::testing::AssertionSuccess();
    }
    // Prints both points, so a failing table row shows the computed position without a debugger.
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") instead of (" << x << ", " << y
                                         << ")";
}

TEST_F(ParallaxScroll, CreateTakesTheWindowAsRangeAndAnchorsAtTheOrigin) {
    SGParallaxScrollNode* node = SGParallaxScrollNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getAnchorPoint().equals(SGPoint(0.0f, 0.0f)));
    EXPECT_TRUE(node->getContentSize().equals(SGSize(kRangeWidth, kRangeHeight)));
    ASSERT_NE(node->getScrollOffsets(), nullptr);
    EXPECT_EQ(node->getScrollOffsets()->count(), 0u);

    SGParallaxScrollOffset* blank = SGParallaxScrollOffset::create();
    ASSERT_NE(blank, nullptr);
    for (const SGPoint& p : {blank->getScrollOffset(), blank->getOrigPosition(), blank->getRelVelocity(),
                             blank->getRatio(), blank->getSparePoint(), blank->getPosition()}) {
        EXPECT_TRUE(at(p, 0.0f, 0.0f));
    }
    EXPECT_EQ(blank->getChild(), nullptr);
}

TEST_F(ParallaxScroll, AddChildPlacesTheLowerLeftCornerAndKeepsARecord) {
    SGParallaxScrollNode* node = SGParallaxScrollNode::create();
    SGNode* child = image(40, 20, 2.0f);
    // Set on purpose: adding must reset the rotation to 0.
    child->setRotation(30.0f);
    // After the z order come the ratio, the corner, the scroll offset and the relative velocity.
    // The centre is 10 + 40*2/2 = 50 and 20 + 20*2/2 = 40.
    node->addChild(child, 3, SGPoint(0.5f, 1.0f), SGPoint(10, 20), SGPoint(100, 50), SGPoint(1, 2));

    EXPECT_EQ(child->getParent(), node);
    EXPECT_EQ(child->getZOrder(), 3);
    EXPECT_EQ(child->getRotation(), 0.0f);
    EXPECT_TRUE(at(child->getAnchorPoint(), 0.5f, 0.5f));
    EXPECT_TRUE(at(child->getPosition(), 50, 40)) << "corner plus half the scaled size";
    ASSERT_EQ(node->getScrollOffsets()->count(), 1u);
    SGParallaxScrollOffset* r = record(node, 0);
    EXPECT_EQ(r->getChild(), child);
    EXPECT_TRUE(at(r->getRatio(), 0.5f, 1.0f));
    EXPECT_TRUE(at(r->getOrigPosition(), 50, 40));
    EXPECT_TRUE(at(r->getScrollOffset(), 100, 50));
    EXPECT_TRUE(at(r->getRelVelocity(), 1, 2));

    // Nothing to add, or a node that already has a parent: no record, no change.
    node->addChild(nullptr, 0, SGPoint(1, 1), SGPoint(), SGPoint(), SGPoint());
    // The child still has its parent, so the call must leave both the record list and the position
    // as they were.
    node->addChild(child, 0, SGPoint(1, 1), SGPoint(), SGPoint(), SGPoint());
    EXPECT_EQ(node->getScrollOffsets()->count(), 1u);
    EXPECT_TRUE(at(child->getPosition(), 50, 40));
}

TEST_F(ParallaxScroll, RepeatingStripsLayTheirImagesEndToEnd) {
    struct Case {
        const char* name;
        SGPoint direction;
        SGPoint gap;
        float scale;
        SGPoint offset;                 // every record's scroll offset
        std::vector<SGPoint> corners;   // lower-left corners
    };
    // The offset is the image count times the scaled size plus the gap, with the gap counted only
    // along the direction. For the gap (5, 7) laid out horizontally, x is 3 * (100 + 5) = 315 and
    // y stays 3 * 50 = 150. Corners advance by the same pitch: 10, 115, 220.
    const Case cases[] = {
        {"horizontal", {1, 0}, {0, 0}, 1.0f, {300, 150}, {{10, 20}, {110, 20}, {210, 20}}},
        {"horizontal with gap", {1, 0}, {5, 7}, 1.0f, {315, 150}, {{10, 20}, {115, 20}, {220, 20}}},
        {"vertical with gap", {0, 1}, {0, 4}, 1.0f, {300, 162}, {{10, 20}, {10, 74}, {10, 128}}},
        {"scaled", {1, 0}, {0, 0}, 2.0f, {600, 300}, {{10, 20}, {210, 20}, {410, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SGParallaxScrollNode* node = SGParallaxScrollNode::create();
        // The argument list is variable in length and must end with a null pointer.
        SGArray* strip = SGArray::create(image(100, 50, c.scale), image(100, 50, c.scale), image(100, 50, c.scale), nullptr);
        node->addRepeatingStrip(strip, -1, SGPoint(1, 1), SGPoint(10, 20), c.direction, SGPoint(), c.gap);
        ASSERT_EQ(node->getScrollOffsets()->count(), 3u);
        for (unsigned int i = 0; i < 3; ++i) {
            SGParallaxScrollOffset* r = record(node, i);
            EXPECT_EQ(r->getChild(), strip->objectAtIndex(i));
            EXPECT_EQ(r->getChild()->getZOrder(), -1);
            EXPECT_TRUE(at(r->getScrollOffset(), c.offset.x, c.offset.y));
            // Children are placed by their centre, so half the scaled size leads back to the
            // lower-left corner.
            const SGPoint half(50 * c.scale, 25 * c.scale);
            EXPECT_TRUE(at(r->getChild()->getPosition() - half, c.corners[i].x, c.corners[i].y)) << i;
        }
    }

    SGParallaxScrollNode* node = SGParallaxScrollNode::create();
    node->addRepeatingStrip(nullptr, 0, SGPoint(1, 1), SGPoint(), SGPoint(1, 0), SGPoint(), SGPoint());
    EXPECT_EQ(node->getScrollOffsets()->count(), 0u);
}

TEST_F(ParallaxScroll, UpdateMovesAndWrapsEachChild) {
    // A 100 x 50 child (centre anchored) with scroll offset (300, 150); positions after one update.
    struct Case {
        const char* name;
        SGPoint start;
        SGPoint velocity;
        SGPoint relVelocity;
        SGPoint ratio;
        float dt;
        SGPoint offset;
        SGPoint expected;
    };
    // The step is (velocity + relative velocity) * ratio * dt * 32, so the first row moves by -1 *
    // 0.5 * 0.5 * 32 = -8. Leftwards, a child wraps once its position is below minus its width:
    // -95 - 8 = -103 becomes 197, while -98 stays. Rightwards, it wraps beyond the range: 483
    // becomes 183, while exactly 480 stays. An axis without movement does not wrap, however far
    // out the child is.
    const Case cases[] = {
        {"left at half ratio", {200, 100}, {-1, 0}, {0, 0}, {0.5f, 1}, 0.5f, {300, 150}, {192, 100}},
        {"relative velocity adds", {200, 100}, {-1, 0}, {0.5f, 1}, {1, 1}, 0.25f, {300, 150}, {196, 108}},
        {"left, still partly in", {-90, 100}, {-1, 0}, {0, 0}, {1, 1}, 0.25f, {300, 150}, {-98, 100}},
        {"left past its width wraps", {-95, 100}, {-1, 0}, {0, 0}, {1, 1}, 0.25f, {300, 150}, {197, 100}},
        {"negative offset by magnitude", {-95, 100}, {-1, 0}, {0, 0}, {1, 1}, 0.25f, {-300, 150}, {197, 100}},
        {"right up to the range", {472, 100}, {1, 0}, {0, 0}, {1, 1}, 0.25f, {300, 150}, {480, 100}},
        {"right past the range wraps", {475, 100}, {1, 0}, {0, 0}, {1, 1}, 0.25f, {300, 150}, {183, 100}},
        {"down past its height wraps", {100, -45}, {0, -1}, {0, 0}, {1, 1}, 0.25f, {300, 150}, {100, 97}},
        {"up past the range wraps", {100, 315}, {0, 1}, {0, 0}, {1, 1}, 0.25f, {300, 150}, {100, 173}},
        {"no move, no wrap", {-500, 900}, {0, 0}, {0, 0}, {1, 1}, 0.25f, {300, 150}, {-500, 900}},
        {"zero ratio, no wrap", {-500, 900}, {-1, 1}, {0, 0}, {0, 0}, 0.25f, {300, 150}, {-500, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SGParallaxScrollNode* node = SGParallaxScrollNode::create();
        SGNode* child = image(100, 50);
        node->addChild(child, 0, c.ratio, SGPoint(), c.offset, c.relVelocity);
        // Replaces the position worked out by addChild, so that each row starts from an exact
        // centre.
        child->setPosition(c.start);
        node->updateWithVelocity(c.velocity, c.dt);
        EXPECT_TRUE(at(child->getPosition(), c.expected.x, c.expected.y));
    }
}

TEST_F(ParallaxScroll, StripRepeatsWithoutHoles) {
    SGParallaxScrollNode* node = SGParallaxScrollNode::create();
    SGArray* strip = SGArray::create(image(100, 50), image(100, 50), image(100, 50), nullptr);
    // The strip is 3 * 100 = 300 wide, which is also the distance an image jumps when it wraps, so
    // it lands right behind the last one.
    node->addRepeatingStrip(strip, 0, SGPoint(0.5f, 1), SGPoint(0, 0), SGPoint(1, 0), SGPoint(), SGPoint());
    // Each frame moves the strip by -1 * 0.5 * 0.5 * 32 = -8, or 1600 in total, so every image
    // wraps several times.
    for (int frame = 0; frame < 200; ++frame) {
        node->updateWithVelocity(SGPoint(-1, 0), 0.5f);
        std::vector<float> xs;
        for (unsigned int i = 0; i < 3; ++i) {
            xs.push_back(static_cast<SGNode*>(strip->objectAtIndex(i))->getPositionX());
        }
        // Wrapping rotates which image is leftmost, so the positions are sorted before neighbours
        // are compared.
        std::sort(xs.begin(), xs.end());
        ASSERT_NEAR(xs[1] - xs[0], 100.0f, 1e-3f) << "frame " << frame;
        ASSERT_NEAR(xs[2] - xs[1], 100.0f, 1e-3f) << "frame " << frame;
        // The bound is one image width plus one step of 8, so an image that failed to wrap would
        // soon fall below it.
        ASSERT_GE(xs[0], -108.0f) << "frame " << frame;
    }
}

}  // namespace
