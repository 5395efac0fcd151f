// Plain sprites drawn through merged runs give the picture single draws give, in the same order.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/SGArray.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadDrawMerger.h"
#include "engine/math/MatrixStack.h"
#include "engine/nodes/SGNode.h"
#include "engine/platform/SGGLContext.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteBatchNode.h"
#include "engine/textures/SGTextureAtlas.h"
#include "tests/engine/PixelProbe.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/engine/SpriteTestTextures.h"

using kxtest::PixelProbe;
using sg::SGNode;
using sg::SGPoint;
using sg::SGRect;
using sg::SGSprite;
using sg::SGSpriteBatchNode;

namespace {

class SpriteMergeTest : public kxtest::SpriteGLTestContext {
protected:
    std::vector<std::uint8_t> frame() {
        return sg::SGGLContext::readPixels(0, 0, kWidth, kHeight);
    }
    void clear() {
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// A node at the origin with the identity transform; autoreleased.
SGNode* makeRoot() {
    auto* node = new SGNode();
    node->init();
    node->autorelease();
    return node;
}

SGSprite* addSprite(SGNode* parent, sg::SGTexture2D* texture, const SGRect& rect, const SGPoint& at, int z) {
    SGSprite* sprite = SGSprite::createWithTexture(texture, rect);
    EXPECT_NE(sprite, nullptr);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

// A plain node (identity transform) holding overlapping sprites of two textures: z orders out of
// insertion order, colours, opacities, a rotated and scaled sprite and a texture change in the middle.
SGNode* buildScene(sg::SGTexture2D* quadrants, sg::SGTexture2D* stripes) {
    SGNode* root = makeRoot();
    addSprite(root, quadrants, SGRect(0, 0, 16, 16), SGPoint(20, 20), 3);
    SGSprite* tinted = addSprite(root, quadrants, SGRect(0, 0, 16, 16), SGPoint(26, 24), 1);
    tinted->setColor({255, 128, 0});
    SGSprite* faded = addSprite(root, quadrants, SGRect(8, 8, 8, 8), SGPoint(24, 20), 2);
    faded->setOpacity(100);
    addSprite(root, stripes, SGRect(0, 0, 8, 8), SGPoint(30, 22), 2);  // other texture, between the runs
    SGSprite* turned = addSprite(root, quadrants, SGRect(0, 0, 16, 16), SGPoint(40, 30), 4);
    turned->setRotation(30.0f);
    turned->setScale(1.5f);
    addSprite(root, quadrants, SGRect(0, 8, 8, 8), SGPoint(12, 30), -1);
    SGSprite* front = addSprite(root, quadrants, SGRect(8, 0, 8, 8), SGPoint(22, 26), 2);
    front->setOpacity(200);
    return root;
}

// A node that only runs a step on the matrix stacks when visited; autoreleased.
class StackStep : public SGNode {
public:
    explicit StackStep(std::function<void()> step)
        : m_step(std::move(step)) {
        init();
        autorelease();
    }
    void visit() override { m_step(); }

private:
    std::function<void()> m_step;
};

void onProjection(const std::function<void()>& step) {
    sg::matrixStackSelect(sg::MatrixModeProjection);
    step();
    sg::matrixStackSelect(sg::MatrixModeModelview);
}

} // namespace

TEST_F(SpriteMergeTest, MergedRunsMatchSingleDrawsPixelForPixel) {
    sg::SGTexture2D* quadrants = kxtest::makeQuadrantTexture();
    sg::SGTexture2D* stripes = kxtest::makeTexture(8, 8, [](int x, int) -> sg::sgColor4B {
        return x % 2 ? sg::sgColor4B{255, 0, 255, 255} : sg::sgColor4B{0, 255, 255, 128};
    });
    SGNode* root = buildScene(quadrants, stripes);

    // Merged: one visit of the whole tree.
    sg::drawCallCounter = 0;
    root->visit();
    const unsigned long mergedCalls = sg::drawCallCounter;
    const std::vector<std::uint8_t> merged = frame();
    ASSERT_FALSE(merged.empty());

    // Single: the same tree with merging off, each sprite transformed by GL in its own draw.
    clear();
    sg::QuadDrawMerger::shared().setEnabled(false);
    sg::drawCallCounter = 0;
    root->visit();
    const unsigned long singleCalls = sg::drawCallCounter;
    sg::QuadDrawMerger::shared().setEnabled(true);
    const std::vector<std::uint8_t> single = frame();

    // z order: -1, 1, 2 (faded, stripes, front), 3, 4: the stripes split the quadrant runs in three.
    EXPECT_EQ(mergedCalls, 3u);
    EXPECT_EQ(singleCalls, 7u);
    ASSERT_EQ(merged.size(), single.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const int d = static_cast<int>(merged[i]) - static_cast<int>(single[i]);
        // Filtering at texel borders may round a channel differently by a step or two.
        if (d > 3 || d < -3) {
            ++differing;
        }
    }
    // Vertices taken to eye space on the CPU round apart from GL's by a float step: on the rotated
    // sprite's slanted edges a pixel centre or two may fall to the other side.
    EXPECT_LE(differing, 4u);
    // The picture is not empty: the top sprite (z 4) and a tinted one show.
    EXPECT_FALSE(PixelProbe::same(PixelProbe::at(40, 30), 0, 0, 0));
    EXPECT_FALSE(PixelProbe::same(PixelProbe::at(29, 21), 0, 0, 0));
}

TEST_F(SpriteMergeTest, RunEndsBeforeOtherDrawsAndAtTheEndOfTheOutermostVisit) {
    sg::SGTexture2D* quadrants = kxtest::makeQuadrantTexture();
    SGNode* root = makeRoot();
    // A plain red quarter under a batch node's green quarter of the same texture, program and blend.
    addSprite(root, quadrants, SGRect(0, 0, 8, 8), SGPoint(20, 20), 0);
    SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(quadrants, 0);
    root->addChild(batch, 1);
    SGSprite* batched = SGSprite::createWithTexture(quadrants, SGRect(8, 0, 8, 8));
    batched->setPosition(SGPoint(20, 20));
    batch->addChild(batched);

    root->visit();
    EXPECT_FALSE(sg::QuadDrawMerger::shared().hasPending()) << "the outermost visit draws what is pending";
    EXPECT_TRUE(PixelProbe::is(20, 20, 0, 255, 0)) << "the batch node draws after the pending plain sprite";

    clear();
    root->reorderChild(batch, -1);
    root->visit();
    EXPECT_TRUE(PixelProbe::is(20, 20, 255, 0, 0)) << "the plain sprite now on top";
}

TEST_F(SpriteMergeTest, UntexturedAndBlendChangesEndTheRun) {
    sg::SGTexture2D* quadrants = kxtest::makeQuadrantTexture();
    SGNode* root = makeRoot();
    addSprite(root, quadrants, SGRect(0, 0, 8, 8), SGPoint(10, 10), 0);
    SGSprite* additive = addSprite(root, quadrants, SGRect(0, 0, 8, 8), SGPoint(20, 10), 0);
    additive->setBlendFunc({GL_ONE, GL_ONE});
    SGSprite* plain = SGSprite::create();
    plain->setTextureRect(SGRect(0, 0, 6, 6));
    plain->setColor({0, 0, 255});
    plain->setPosition(SGPoint(30, 10));
    root->addChild(plain);
    addSprite(root, quadrants, SGRect(0, 0, 8, 8), SGPoint(40, 10), 0);

    sg::drawCallCounter = 0;
    root->visit();
    EXPECT_EQ(sg::drawCallCounter, 4u);
    EXPECT_TRUE(PixelProbe::is(10, 10, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::is(20, 10, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::is(30, 10, 0, 0, 255));
    EXPECT_TRUE(PixelProbe::is(40, 10, 255, 0, 0));
}

// A sprite left out because it cannot show (opacity 0 under a blend function that then keeps the
// target) adds no draw call: six sprites of one texture with every other one faded out draw in one
// call, like six visible ones, and give the picture that drawing each sprite alone gives. A left-out
// sprite of another blend function still ends the run (its draw would have left that function set),
// and a visible one ends it on both sides. Whatever the run, the last sprite's function is left set.
// Before the visit GL holds the other function, so what the state cache knows differs from the
// function of the pending run.
TEST_F(SpriteMergeTest, ALeftOutSpriteAddsNoDrawCall) {
    constexpr sg::sgBlendFunc kOther{GL_SRC_ALPHA, GL_ONE};
    struct Case {
        const char* name;
        int faded[6];        // 1: opacity 0
        int otherBlend[6];   // 1: kOther in place of the sprite's own function
        unsigned long calls;
    };
    const Case cases[] = {
        {"six visible", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1u},
        {"every other faded", {0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0}, 1u},
        {"a faded one of another function", {0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, 2u},
        {"a visible one of another function", {0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, 3u},
        {"the last one faded, of another function", {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}, 1u},
    };
    sg::SGTexture2D* quadrants = kxtest::makeQuadrantTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SGNode* root = makeRoot();
        sg::sgBlendFunc last{};
        for (int i = 0; i < 6; ++i) {
            SGSprite* sprite = addSprite(root, quadrants, SGRect(0, 0, 8, 8), SGPoint(6.0f + 10.0f * i, 24), 0);
            if (c.otherBlend[i]) {
                sprite->setBlendFunc(kOther);
            }
            if (c.faded[i]) {
                sprite->setOpacity(0);
            }
            last = sprite->getBlendFunc();
        }
        std::vector<std::uint8_t> pictures[2];
        for (const bool merged : {true, false}) {
            clear();
            sg::QuadDrawMerger::shared().setEnabled(merged);
            sg::blendFunc(kOther.src, kOther.dst);
            sg::drawCallCounter = 0;
            root->visit();
            if (merged) {
                EXPECT_EQ(sg::drawCallCounter, c.calls);
            }
            GLint source = 0;
            GLint target = 0;
            glGetIntegerv(GL_BLEND_SRC_RGB, &source);
            glGetIntegerv(GL_BLEND_DST_RGB, &target);
            EXPECT_EQ(static_cast<GLenum>(source), last.src) << (merged ? "merged" : "alone");
            EXPECT_EQ(static_cast<GLenum>(target), last.dst) << (merged ? "merged" : "alone");
            pictures[merged ? 0 : 1] = frame();
        }
        sg::QuadDrawMerger::shared().setEnabled(true);
        EXPECT_EQ(pictures[0], pictures[1]);
        for (int i = 0; i < 6; ++i) {
            if (c.faded[i]) {
                EXPECT_TRUE(PixelProbe::is(4 + 10 * i, 22, 0, 0, 0)) << "faded sprite " << i;
            } else {
                EXPECT_FALSE(PixelProbe::same(PixelProbe::at(4 + 10 * i, 22), 0, 0, 0)) << "sprite " << i;
            }
        }
    }
}

TEST_F(SpriteMergeTest, BatchNodePastSixteenBitIndicesDrawsEverySprite) {
    sg::SGTexture2D* quadrants = kxtest::makeQuadrantTexture();
    SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(quadrants, 0);
    const unsigned int count = sg::SGTextureAtlas::kMaxCapacity + 5;
    for (unsigned int i = 0; i + 1 < count; ++i) {
        SGSprite* hidden = SGSprite::createWithTexture(quadrants, SGRect(0, 0, 4, 4));
        hidden->setPosition(SGPoint(-100, -100));
        batch->addChild(hidden);
    }
    // The last sprite lives in the second block of 16,384 quads.
    SGSprite* last = SGSprite::createWithTexture(quadrants, SGRect(8, 8, 8, 8));
    last->setPosition(SGPoint(32, 24));
    batch->addChild(last);
    EXPECT_EQ(last->getBatchNode(), batch);
    EXPECT_EQ(batch->getDescendants()->count(), count);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), count);

    sg::drawCallCounter = 0;
    batch->visit();
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool wide = extensions.find("GL_OES_element_index_uint") != std::string::npos;
    EXPECT_EQ(sg::drawCallCounter, wide ? 1u : 2u);
    EXPECT_TRUE(PixelProbe::is(32, 24, 255, 255, 255)) << "sprite " << count << " is drawn";
}

TEST_F(SpriteMergeTest, RunPastSixteenBitIndicesDrawsEverySprite) {
    sg::SGTexture2D* quadrants = kxtest::makeQuadrantTexture();
    SGNode* root = makeRoot();
    for (unsigned int i = 0; i < sg::QuadDrawMerger::kMaxShortIndexQuads + 4; ++i) {
        addSprite(root, quadrants, SGRect(0, 0, 4, 4), SGPoint(-100, -100), 0);
    }
    addSprite(root, quadrants, SGRect(8, 0, 8, 8), SGPoint(32, 24), 0);
    sg::drawCallCounter = 0;
    root->visit();
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool wide = extensions.find("GL_OES_element_index_uint") != std::string::npos;
    EXPECT_EQ(sg::drawCallCounter, wide ? 1u : 2u);
    EXPECT_TRUE(PixelProbe::is(32, 24, 0, 255, 0)) << "the last sprite of the run is drawn";
}

// A quad under another projection starts a new run drawn with that projection; a projection that
// was pushed but is equal keeps the run.
TEST_F(SpriteMergeTest, ProjectionChangeEndsTheRunAndAnEqualOneKeepsIt) {
    sg::SGTexture2D* quadrants = kxtest::makeQuadrantTexture();
    struct Case {
        bool moved;
        unsigned long calls;
        int secondX;
    };
    for (const Case& c : {Case{false, 1u, 30}, Case{true, 2u, 46}}) {
        clear();
        SGNode* root = makeRoot();
        addSprite(root, quadrants, SGRect(0, 0, 8, 8), SGPoint(10, 10), 0);
        root->addChild(new StackStep([moved = c.moved] {
                           onProjection([moved] {
                               sg::matrixStackPush();
                               if (moved) {
                                   sg::matrixStackTranslate(16.0f, 0.0f, 0.0f);
                               }
                           });
                       }),
                       1);
        addSprite(root, quadrants, SGRect(0, 0, 8, 8), SGPoint(30, 10), 2);
        root->addChild(new StackStep([] { onProjection([] { sg::matrixStackPop(); }); }), 3);

        sg::drawCallCounter = 0;
        root->visit();
        EXPECT_EQ(sg::drawCallCounter, c.calls) << "moved " << c.moved;
        EXPECT_TRUE(PixelProbe::is(10, 10, 255, 0, 0)) << "moved " << c.moved;
        EXPECT_TRUE(PixelProbe::is(c.secondX, 10, 255, 0, 0)) << "moved " << c.moved;
        if (c.moved) {
            EXPECT_TRUE(PixelProbe::is(30, 10, 0, 0, 0)) << "drawn under the moved projection";
        }
    }
}
