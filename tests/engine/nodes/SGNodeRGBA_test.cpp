/*
 * Checks how colour and opacity set on a node combine with those of its parent to give the
 * displayed values. Two tables cover a single parent and child, a small tree covers values passed
 * down several levels, and the last test covers what init resets. Throughout, a node's own value
 * and its displayed value are separate: the parent changes only the displayed one.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/director/SGDirector.h"
#include "engine/nodes/SGLayerRGBA.h"
#include "engine/nodes/SGNodeRGBA.h"

using sg::SGLayerRGBA;
using sg::SGNode;
using sg::SGNodeRGBA;
using sg::sgColor3B;

namespace {

::testing::AssertionResult sameColor(const sgColor3B& actual, const sgColor3B& expected) {
    // The channels are cast to int in the failure text because a byte-sized value would be
    // streamed as a character.
    if (actual.r == expected.r && actual.g == expected.g && actual.b == expected.b) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << ") instead of (" << int(expected.r) << ", " << int(expected.g) << ", "
                                         << int(expected.b) << ")";
}

// None appears only in the opacity table. The colour test always creates a parent and adds the
// child to it without a null check.
enum class ParentKind { None, PlainNode, NoCascade, Cascading };

struct OpacityCase {
    const char* name;
    ParentKind parent;
    // Ignored for None and PlainNode, where there is no parent opacity to set.
    uint8_t parentOpacity;
    uint8_t opacity;
    bool cascade;
    uint8_t displayed;
};

// setOpacity on a child under different parents; the parent's opacity is set first.
TEST(NodeRGBA, OpacityFromParent) {
    // Displayed opacity is own times parent divided by 255, rounded down: 128 * 128 / 255 gives
    // 64, and 3 * 100 / 255 gives 1. It applies only when both parent and child cascade; otherwise
    // the child shows its own value.
    const OpacityCase cases[] = {
        {"no parent", ParentKind::None, 0, 128, true, 128},
        {"plain parent", ParentKind::PlainNode, 0, 128, true, 128},
        {"parent not cascading", ParentKind::NoCascade, 128, 200, true, 200},
        {"cascading parent", ParentKind::Cascading, 128, 128, true, 64},
        {"child not cascading", ParentKind::Cascading, 128, 128, false, 128},
        {"opaque parent", ParentKind::Cascading, 255, 77, true, 77},
        {"transparent parent", ParentKind::Cascading, 0, 255, true, 0},
        {"truncation", ParentKind::Cascading, 254, 255, true, 254},
        {"truncation down", ParentKind::Cascading, 100, 3, true, 1},
    };
    for (const OpacityCase& c : cases) {
        SCOPED_TRACE(c.name);
        SGNode* parent = nullptr;
        if (c.parent == ParentKind::PlainNode) {
            parent = new SGNode();
        } else if (c.parent != ParentKind::None) {
            auto* rgba = new SGNodeRGBA();
            rgba->setCascadeOpacityEnabled(c.parent == ParentKind::Cascading);
            rgba->setOpacity(c.parentOpacity);
            parent = rgba;
        }
        auto* child = new SGNodeRGBA();
        child->setCascadeOpacityEnabled(c.cascade);
        if (parent) {
            parent->addChild(child);
        }
        // Comes after addChild, because this call is what picks up the parent's opacity.
        child->setOpacity(c.opacity);
        EXPECT_EQ(child->getOpacity(), c.opacity);
        EXPECT_EQ(child->getDisplayedOpacity(), c.displayed);
        child->release();
        if (parent) {
            parent->release();
        }
    }
}

struct ColorCase {
    const char* name;
    ParentKind parent;
    sgColor3B parentColor;
    sgColor3B color;
    sgColor3B displayed;
};

TEST(NodeRGBA, ColorFromParent) {
    // Each channel is scaled by itself with the same formula: against a parent of {255, 0, 51}, a
    // child of 200 shows 200, 0 and 200 * 51 / 255 = 40.
    const ColorCase cases[] = {
        {"cascading parent", ParentKind::Cascading, {128, 128, 128}, {255, 128, 0}, {128, 64, 0}},
        {"parent not cascading", ParentKind::NoCascade, {128, 128, 128}, {255, 128, 0}, {255, 128, 0}},
        {"plain parent", ParentKind::PlainNode, {0, 0, 0}, {10, 20, 30}, {10, 20, 30}},
        {"per channel", ParentKind::Cascading, {255, 0, 51}, {200, 200, 200}, {200, 0, 40}},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.name);
        SGNode* parent = nullptr;
        if (c.parent == ParentKind::PlainNode) {
            parent = new SGNode();
        } else {
            auto* rgba = new SGNodeRGBA();
            rgba->setCascadeColorEnabled(c.parent == ParentKind::Cascading);
            rgba->setColor(c.parentColor);
            parent = rgba;
        }
        auto* child = new SGNodeRGBA();
        // On in every row, so only the kind of parent decides the outcome.
        child->setCascadeColorEnabled(true);
        parent->addChild(child);
        child->setColor(c.color);
        EXPECT_TRUE(sameColor(child->getColor(), c.color));
        EXPECT_TRUE(sameColor(child->getDisplayedColor(), c.displayed));
        child->release();
        parent->release();
    }
}

TEST(NodeRGBA, CascadeReachesGrandchildrenThroughCascadingNodesOnly) {
    auto* root = new SGLayerRGBA();
    root->init();
    auto* middle = new SGNodeRGBA();
    auto* leaf = new SGNodeRGBA();
    auto* blocked = new SGNodeRGBA();
    auto* blockedLeaf = new SGNodeRGBA();
    // Has no colour or opacity of its own; it is there so that the cascade meets such a child
    // among the root's children.
    auto* plain = new SGNode();
    root->addChild(middle);
    middle->addChild(leaf);
    root->addChild(blocked);
    blocked->addChild(blockedLeaf);
    root->addChild(plain);
    // The root is a layer and the others are nodes, so the loop reaches them through their common
    // protocol. The blocked node is left out and keeps cascading off.
    for (sg::SGRGBAProtocol* node : {static_cast<sg::SGRGBAProtocol*>(root), static_cast<sg::SGRGBAProtocol*>(middle),
                                     static_cast<sg::SGRGBAProtocol*>(leaf)}) {
        node->setCascadeOpacityEnabled(true);
        node->setCascadeColorEnabled(true);
    }
    // Gives this leaf a value that would visibly change: if the root's 128 got through, it would
    // show 200 * 128 / 255 = 100.
    blockedLeaf->setOpacity(200);

    root->setOpacity(128);
    root->setColor(sgColor3B{128, 255, 0});
    EXPECT_EQ(middle->getDisplayedOpacity(), 128);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    EXPECT_TRUE(sameColor(leaf->getDisplayedColor(), {128, 255, 0}));
    // Unlike setOpacity on a child that does not cascade, a value pushed down by the parent is
    // applied even though this node's own flag is off.
    EXPECT_EQ(blocked->getDisplayedOpacity(), 128) << "receives the parent's value";
    EXPECT_EQ(blockedLeaf->getDisplayedOpacity(), 200) << "a node with cascade off passes nothing on";

    // Scales against the root's displayed 128, giving 64, and pushes that on to the leaf, whose
    // own opacity is still 255.
    middle->setOpacity(128);
    EXPECT_EQ(middle->getDisplayedOpacity(), 64);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 64);

    // Flags are stored only: turning cascading off leaves displayed values alone.
    root->setCascadeOpacityEnabled(false);
    EXPECT_EQ(middle->getDisplayedOpacity(), 64);
    root->setOpacityModifyRGB(true);
    // The setter leaves no trace: the getter still answers false after true was passed.
    EXPECT_FALSE(root->isOpacityModifyRGB());

    root->release();
    middle->release();
    leaf->release();
    blocked->release();
    blockedLeaf->release();
    plain->release();
}

TEST(NodeRGBA, InitResetsValuesAndLayerTakesWindowSize) {
    sg::SGDirector::sharedDirector()->setWinSize(sg::SGSize(640, 1136));
    auto* layer = new SGLayerRGBA();
    // Every value is moved off its default before init runs, so the checks show init resetting
    // them rather than the constructor's state.
    layer->setOpacity(3);
    layer->setColor(sgColor3B{1, 2, 3});
    layer->setCascadeColorEnabled(true);
    layer->setTouchEnabled(true);
    ASSERT_TRUE(layer->init());
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getDisplayedOpacity(), 255);
    EXPECT_TRUE(sameColor(layer->getDisplayedColor(), {255, 255, 255}));
    EXPECT_FALSE(layer->isCascadeColorEnabled());
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_TRUE(layer->getContentSize().equals(sg::SGSize(640, 1136)));
    layer->release();

    // The same reset holds for a plain colour node, including its cascade flag.
    auto* node = new SGNodeRGBA();
    node->setOpacity(9);
    node->setCascadeOpacityEnabled(true);
    ASSERT_TRUE(node->init());
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_FALSE(node->isCascadeOpacityEnabled());
    node->release();
}

} // namespace
