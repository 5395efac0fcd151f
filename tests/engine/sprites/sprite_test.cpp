/*
 * Draws sprites, alone and in batches, into the fixture's GL context and checks the result in
 * three ways: the vertices and texture coordinates of the quads, the pixels read back from the
 * target, and the number of draw calls. The usual path is a texture, sprites cut from it, a
 * visit() that draws them, then the checks. For batches the checks also follow each sprite's atlas
 * index, because that index ties the sprite to its quad in the texture atlas. The draw-call
 * counter, the clear colour and the quad merger are shared state, so a test that counts calls
 * zeroes the counter first, and the last test puts the other two back.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadDrawMerger.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/base/SGArray.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteBatchNode.h"
#include "engine/sprites/SGSpriteFrame.h"
#include "engine/textures/SGTextureAtlas.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/engine/SpriteTestTextures.h"
#include "tests/support/StdoutCapture.h"

using sg::SGPoint;
using sg::SGRect;
using sg::SGSize;
using sg::SGSprite;
using sg::SGSpriteBatchNode;
using sg::SGSpriteFrame;
using sg::sgColor4B;

namespace {

// A colour without alpha: pixelIs compares three channels and ignores the fourth byte it reads.
struct Rgb {
    int r;
    int g;
    int b;
};

// The pixel at (x, y) from the bottom left has the colour, +-1 per channel.
::testing::AssertionResult pixelIs(int x, int y, const Rgb& want) {
    const std::vector<std::uint8_t> p = sg::SGGLContext::readPixels(x, y, 1, 1);
    // One pixel takes four bytes; a shorter result is reported as a failure instead of being
    // indexed past its end.
    if (p.size() < 4) {
        return ::testing::AssertionFailure() << "no pixel read";
    }
    // Checks the difference both ways round, so 254 and 255 match while 253 and 255 do not.
    auto close = [](int a, int b) { return a - b <= 1 && b - a <= 1; };
    if (close(p[0], want.r) && close(p[1], want.g) && close(p[2], want.b)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", " << int(p[1])
                                         << ", " << int(p[2]) << ") instead of (" << want.r << ", " << want.g << ", "
                                         << want.b << ")";
}

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// Adds nothing to the context fixture; it gives these tests their own suite name.
class SpriteTest : public kxtest::SpriteGLTestContext {};

void expectVertex(const sg::QuadVertex& v, float x, float y) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
}

// Makes a sprite showing rect of the texture. It uses EXPECT_NE because gtest's fatal ASSERT_
// macros only work in functions returning void; a null sprite is recorded as a failure and still
// returned.
SGSprite* spriteOf(sg::SGTexture2D* texture, const SGRect& rect) {
    SGSprite* sprite = SGSprite::createWithTexture(texture, rect);
    EXPECT_NE(sprite, nullptr);
    return sprite;
}

} // namespace

TEST_F(SpriteTest, TrimmedFrameKeepsUntrimmedContentSizeAndPlacesQuadByOffset) {
    sg::SGTexture2D* texture = kxtest::makeTexture(128, 64, [](int, int) { return sgColor4B{0, 0, 0, 255}; });
    // The 80 x 40 rectangle is what is left of a 100 x 50 image after trimming, and (5, -3) is how
    // far its centre lies from the centre of the whole image.
    SGSpriteFrame* frame =
        SGSpriteFrame::createWithTexture(texture, SGRect(0, 0, 80, 40), false, SGPoint(5, -3), SGSize(100, 50));
    SGSprite* sprite = SGSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(SGSize(100, 50)));
    // Half of what was trimmed plus the frame's offset: (100 - 80) / 2 + 5 = 15 across and (50 -
    // 40) / 2 - 3 = 2 up. The quad then runs from there over the trimmed size, to 15 + 80 = 95 and
    // 2 + 40 = 42.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(SGPoint(15, 2)));
    expectVertex(sprite->getQuad().bl, 15, 2);
    expectVertex(sprite->getQuad().br, 95, 2);
    expectVertex(sprite->getQuad().tl, 15, 42);
    expectVertex(sprite->getQuad().tr, 95, 42);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    // Without a frame there is no sprite: the factory returns null, not an empty sprite.
    EXPECT_EQ(SGSprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(SpriteTest, RotatedFrameTextureCoordinates) {
    sg::SGTexture2D* texture = kxtest::makeTexture(256, 256, [](int, int) { return sgColor4B{0, 0, 0, 255}; });
    SGSpriteFrame* frame =
        SGSpriteFrame::createWithTexture(texture, SGRect(10, 20, 30, 40), true, SGPoint(), SGSize(30, 40));
    SGSprite* sprite = SGSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    const sg::TexturedQuad& q = sprite->getQuad();
    // The rectangle gives the upright size, 30 x 40, but a rotated frame lies in the texture 40
    // wide and 30 high. It therefore spans columns 10 to 50 and rows 20 to 50, each divided by the
    // texture's 256.
    const float left = 10 / 256.0f, right = 50 / 256.0f, top = 20 / 256.0f, bottom = 50 / 256.0f;
    // Going right along the sprite's bottom edge, from bl to br, changes only v, and going up from
    // bl to tl changes only u: the sprite's two axes are swapped in the texture.
    EXPECT_FLOAT_EQ(q.bl.u, left);
    EXPECT_FLOAT_EQ(q.bl.v, top);
    EXPECT_FLOAT_EQ(q.br.u, left);
    EXPECT_FLOAT_EQ(q.br.v, bottom);
    EXPECT_FLOAT_EQ(q.tl.u, right);
    EXPECT_FLOAT_EQ(q.tl.v, top);
    EXPECT_FLOAT_EQ(q.tr.u, right);
    EXPECT_FLOAT_EQ(q.tr.v, bottom);
    EXPECT_TRUE(sprite->isTextureRectRotated());
}

TEST_F(SpriteTest, UntexturedSpriteUsesColourProgramAndDrawsItsColour) {
    SGSprite* sprite = SGSprite::create();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getShaderProgram(),
              sg::SGShaderCache::sharedShaderCache()->programForKey(sg::BuiltinShaderKey::PositionColor));
    // With no texture to take a size from, the rectangle alone makes the sprite 10 x 10.
    sprite->setTextureRect(SGRect(0, 0, 10, 10));
    sprite->setColor({0, 255, 0});
    sprite->setPosition(SGPoint(20, 20));
    // The counter is global and keeps adding up, so it is zeroed right before the visit it
    // measures.
    sg::drawCallCounter = 0;
    sprite->visit();
    EXPECT_EQ(sg::drawCallCounter, 1u);
    EXPECT_TRUE(pixelIs(20, 20, kGreen));
    // The square is centred on its position and so covers 15 to 25 across; column 26 lies just
    // outside.
    EXPECT_TRUE(pixelIs(26, 20, kBlack));
}

TEST_F(SpriteTest, SpriteDrawsItsTextureRectangle) {
    SGSprite* sprite = SGSprite::createWithTexture(kxtest::makeQuadrantTexture());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getShaderProgram(),
              sg::SGShaderCache::sharedShaderCache()->programForKey(sg::BuiltinShaderKey::PositionTextureColor));
    // A texture whose colours are not premultiplied needs its alpha applied while blending, and
    // for the same reason the sprite's opacity must leave its RGB alone.
    EXPECT_EQ(sprite->getBlendFunc().src, static_cast<unsigned int>(GL_SRC_ALPHA)) << "not premultiplied";
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    sprite->setPosition(SGPoint(32, 24));
    sg::drawCallCounter = 0;
    sprite->visit();
    EXPECT_EQ(sg::drawCallCounter, 1u);
    // 16 x 16 around (32, 24); the image's first rows are at the top.
    EXPECT_TRUE(pixelIs(24, 31, kRed));
    EXPECT_TRUE(pixelIs(30, 25, kRed));
    EXPECT_TRUE(pixelIs(33, 25, kGreen));
    EXPECT_TRUE(pixelIs(39, 31, kGreen));
    EXPECT_TRUE(pixelIs(24, 16, kBlue));
    EXPECT_TRUE(pixelIs(39, 16, kWhite));
    // The image covers columns 24 to 39 and rows 16 to 31, so columns 23 and 40 and row 32 are the
    // first ones outside it.
    EXPECT_TRUE(pixelIs(23, 24, kBlack));
    EXPECT_TRUE(pixelIs(40, 24, kBlack));
    EXPECT_TRUE(pixelIs(32, 32, kBlack));
}

// The frame is stored turned by 90 degrees: 8 x 16 on screen, 16 x 8 in the texture at (8, 4).
TEST_F(SpriteTest, RotatedFrameDrawsUpright) {
    sg::SGTexture2D* texture = kxtest::makeTexture(32, 32, [](int x, int y) -> sgColor4B {
        // Everything outside the stored frame is magenta, a colour no check expects, so sampling
        // beyond the frame's edges shows up as a failure.
        if (x < 8 || x >= 24 || y < 4 || y >= 12) {
            return {255, 0, 255, 255};
        }
        // The stored frame spans columns 8 to 23 and rows 4 to 11, so its halves meet at column 16
        // and row 8.
        const bool rightHalf = x >= 16;
        const bool lowerHalf = y >= 8;
        if (!lowerHalf) {
            return rightHalf ? sgColor4B{0, 255, 0, 255} : sgColor4B{255, 0, 0, 255};
        }
        return rightHalf ? sgColor4B{255, 255, 255, 255} : sgColor4B{0, 0, 255, 255};
    });
    // The rectangle's size is that of the upright sprite; the rotated flag is what makes it cover
    // 16 x 8 texels.
    SGSpriteFrame* frame = SGSpriteFrame::createWithTexture(texture, SGRect(8, 4, 8, 16), true, SGPoint(), SGSize(8, 16));
    SGSprite* sprite = SGSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // With the anchor in the corner, the sprite's point (sx, sy) lands on pixel (10 + sx, 10 +
    // sy). Pixel (11, 19) is then point (1, 9), which is texture column 17, row 5: the green
    // quarter.
    sprite->setAnchorPoint(SGPoint(0, 0));
    sprite->setPosition(SGPoint(10, 10));
    sprite->visit();
    // Texture column 8 + sy, row 4 + sx for the sprite's own point (sx, sy); pixels away from the
    // colour borders, where filtering mixes neighbours.
    EXPECT_TRUE(pixelIs(11, 11, kRed));
    EXPECT_TRUE(pixelIs(12, 16, kRed));
    EXPECT_TRUE(pixelIs(11, 19, kGreen));
    EXPECT_TRUE(pixelIs(12, 24, kGreen));
    EXPECT_TRUE(pixelIs(15, 11, kBlue));
    EXPECT_TRUE(pixelIs(16, 16, kBlue));
    EXPECT_TRUE(pixelIs(15, 19, kWhite));
    EXPECT_TRUE(pixelIs(16, 24, kWhite));
    // The upright sprite ends before column 18 and row 26. Were it drawn lying down, 16 wide, the
    // first of these pixels would be covered.
    EXPECT_TRUE(pixelIs(18, 12, kBlack));
    EXPECT_TRUE(pixelIs(12, 26, kBlack));
}

TEST_F(SpriteTest, BatchDrawsAllSpritesInOneCallAndFollowsMoves) {
    sg::SGTexture2D* texture = kxtest::makeQuadrantTexture();
    // A capacity of 0 asks for the default one.
    SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(texture, 0);
    ASSERT_NE(batch, nullptr);
    SGSprite* red = spriteOf(texture, SGRect(0, 0, 8, 8));
    SGSprite* green = spriteOf(texture, SGRect(8, 0, 8, 8));
    SGSprite* blue = spriteOf(texture, SGRect(0, 8, 8, 8));
    SGSprite* white = spriteOf(texture, SGRect(8, 8, 8, 8));
    for (SGSprite* s : {red, green, blue, white}) {
        s->setAnchorPoint(SGPoint(0, 0));
        batch->addChild(s);
    }
    red->setPosition(SGPoint(4, 4));
    green->setPosition(SGPoint(16, 4));
    blue->setPosition(SGPoint(28, 4));
    white->setPosition(SGPoint(40, 4));
    // A hidden sprite stays a child of the batch, but its quad must not show in the shared draw
    // call.
    white->setVisible(false);
    // Moves every sprite 20 up without touching their own positions: red's corner (4, 4) lands at
    // (4, 24).
    batch->setPosition(SGPoint(0, 20));

    sg::drawCallCounter = 0;
    batch->visit();
    EXPECT_EQ(sg::drawCallCounter, 1u);
    EXPECT_TRUE(pixelIs(5, 25, kRed));
    EXPECT_TRUE(pixelIs(10, 30, kRed));
    EXPECT_TRUE(pixelIs(17, 25, kGreen));
    EXPECT_TRUE(pixelIs(30, 28, kBlue));
    EXPECT_TRUE(pixelIs(44, 28, kBlack)) << "invisible sprite";
    // Red would cover this pixel if the batch's own position were ignored.
    EXPECT_TRUE(pixelIs(4, 4, kBlack));

    // Wipes the first picture; otherwise red's old pixels would remain and hide whether its quad
    // had moved.
    glClear(GL_COLOR_BUFFER_BIT);
    // With the batch's 20 added, red's corner is now at (4, 4).
    red->setPosition(SGPoint(4, -16));
    white->setVisible(true);
    // Scaling works from the corner anchor, so white grows from (40, 24) up to (56, 40): (53, 37)
    // is inside and (56, 41) is not.
    white->setScale(2.0f);
    batch->visit();
    EXPECT_TRUE(pixelIs(6, 6, kRed)) << "moved quad rewritten";
    EXPECT_TRUE(pixelIs(6, 26, kBlack));
    EXPECT_TRUE(pixelIs(42, 26, kWhite)) << "scaled to 16 x 16";
    EXPECT_TRUE(pixelIs(53, 37, kWhite));
    EXPECT_TRUE(pixelIs(56, 41, kBlack));
}

TEST_F(SpriteTest, BatchOpacityAndColourReachTheAtlasAtOnce) {
    sg::SGTexture2D* texture = kxtest::makeQuadrantTexture();
    SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(texture, 0);
    SGSprite* white = spriteOf(texture, SGRect(8, 8, 8, 8));
    batch->addChild(white);
    // Puts the sprite's first quad through a whole draw, so what is read below must come from the
    // setters: no visit follows them.
    batch->visit();
    white->setColor({255, 0, 0});
    white->setOpacity(128);
    const sg::TexturedQuad& q = batch->getTextureAtlas()->getQuads()[white->getAtlasIndex()];
    // With premultiplied colours the red would have been scaled by the opacity to 128.
    EXPECT_EQ(q.tl.color.r, 255) << "not premultiplied: colour kept";
    EXPECT_EQ(q.tl.color.g, 0);
    EXPECT_EQ(q.br.color.a, 128);
}

TEST_F(SpriteTest, BatchCapacityGrowsByAThirdFromTheDefault) {
    sg::SGTexture2D* texture = kxtest::makeQuadrantTexture();
    SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(texture, 0);
    ASSERT_NE(batch, nullptr);
    sg::SGTextureAtlas* atlas = batch->getTextureAtlas();
    EXPECT_EQ(atlas->getCapacity(), 29u);
    // The atlas grows only when a sprite no longer fits, to (capacity + 1) * 4 / 3 in whole
    // numbers: the 30th sprite gives 30 * 4 / 3 = 40, and the 41st gives 41 * 4 / 3 = 54.
    const struct {
        int sprites;
        unsigned int capacity;
    } steps[] = {{29, 29}, {30, 40}, {40, 40}, {41, 54}};
    int added = 0;
    for (const auto& step : steps) {
        // The count carries over between steps, so each step adds only the sprites still lacking.
        while (added < step.sprites) {
            batch->addChild(spriteOf(texture, SGRect(0, 0, 8, 8)));
            ++added;
        }
        EXPECT_EQ(atlas->getCapacity(), step.capacity) << step.sprites << " sprites";
        EXPECT_EQ(atlas->getTotalQuads(), static_cast<unsigned int>(step.sprites));
    }
}

TEST_F(SpriteTest, BatchGrowsPastSixteenBitIndices) {
    sg::SGTexture2D* texture = kxtest::makeQuadrantTexture();
    SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(texture, sg::SGTextureAtlas::kMaxCapacity);
    ASSERT_NE(batch, nullptr);
    // Fills the atlas exactly, so that the next sprite is the one that forces it to grow.
    for (unsigned int i = 0; i < sg::SGTextureAtlas::kMaxCapacity; ++i) {
        batch->addChild(spriteOf(texture, SGRect(0, 0, 8, 8)));
    }
    SGSprite* extra = spriteOf(texture, SGRect(0, 0, 8, 8));
    // Capturing starts only after the extra sprite is made, so the text compared is what
    // appendChild itself prints.
    kxtest::StdoutCapture capture;
    EXPECT_TRUE(batch->appendChild(extra));
    EXPECT_EQ(capture.finish(), "");
    EXPECT_EQ(extra->getBatchNode(), batch);
    // Atlas indices start at 0, so the new last sprite's index equals the number of sprites before
    // it.
    EXPECT_EQ(extra->getAtlasIndex(), sg::SGTextureAtlas::kMaxCapacity);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), (sg::SGTextureAtlas::kMaxCapacity + 1) * 4 / 3);
    EXPECT_EQ(batch->getDescendants()->count(), sg::SGTextureAtlas::kMaxCapacity + 1);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), sg::SGTextureAtlas::kMaxCapacity + 1);
}

TEST_F(SpriteTest, SortPlacesNegativeChildrenBeforeTheirParent) {
    sg::SGTexture2D* texture = kxtest::makeQuadrantTexture();
    SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(texture, 0);
    SGSprite* parent = spriteOf(texture, SGRect(0, 0, 8, 8));
    SGSprite* first = spriteOf(texture, SGRect(8, 0, 8, 8));
    SGSprite* second = spriteOf(texture, SGRect(0, 8, 8, 8));
    parent->addChild(first);
    parent->addChild(second);
    // Adding the parent brings its whole subtree into the batch, each sprite taking the next atlas
    // index: the parent first, then its children in order.
    batch->addChild(parent);
    EXPECT_EQ(parent->getAtlasIndex(), 0u);
    EXPECT_EQ(first->getAtlasIndex(), 1u);
    EXPECT_EQ(second->getAtlasIndex(), 2u);
    EXPECT_EQ(first->getBatchNode(), batch);

    // A negative order puts the child behind its parent, so its quad must come earlier in the
    // atlas. The indices are checked after a visit, by which time the sort must be done.
    parent->reorderChild(first, -1);
    batch->visit();
    EXPECT_EQ(first->getAtlasIndex(), 0u);
    EXPECT_EQ(parent->getAtlasIndex(), 1u);
    EXPECT_EQ(second->getAtlasIndex(), 2u);
    // The list of descendants has to keep the same order as the atlas: the sprite at position i
    // owns quad i.
    sg::SGArray* descendants = batch->getDescendants();
    EXPECT_EQ(descendants->objectAtIndex(0), first);
    EXPECT_EQ(descendants->objectAtIndex(1), parent);
    EXPECT_EQ(descendants->objectAtIndex(2), second);
    // Each slot holds its owner's quad (the texture coordinates tell the sprites apart).
    const sg::TexturedQuad* quads = batch->getTextureAtlas()->getQuads();
    for (SGSprite* s : {first, parent, second}) {
        EXPECT_FLOAT_EQ(quads[s->getAtlasIndex()].tl.u, s->getQuad().tl.u);
        EXPECT_FLOAT_EQ(quads[s->getAtlasIndex()].tl.v, s->getQuad().tl.v);
    }

    // Removal closes the gap.
    parent->removeChild(first, true);
    EXPECT_EQ(first->getBatchNode(), nullptr);
    EXPECT_EQ(first->getAtlasIndex(), SGSprite::kIndexNotInitialized);
    // The sprites after the removed one each move down a slot, the parent from 1 to 0 and second
    // from 2 to 1, with their indices kept in step.
    EXPECT_EQ(parent->getAtlasIndex(), 0u);
    EXPECT_EQ(second->getAtlasIndex(), 1u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2u);
}

TEST_F(SpriteTest, MovingABatchedParentRewritesItsChildrenAndHidingZeroesThem) {
    sg::SGTexture2D* texture = kxtest::makeQuadrantTexture();
    SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(texture, 0);
    SGSprite* parent = spriteOf(texture, SGRect(0, 0, 8, 8));
    SGSprite* child = spriteOf(texture, SGRect(8, 0, 8, 8));
    SGSprite* grandchild = spriteOf(texture, SGRect(0, 8, 8, 8));
    child->addChild(grandchild);
    parent->addChild(child);
    batch->addChild(parent);
    batch->visit();
    const sg::TexturedQuad* quads = batch->getTextureAtlas()->getQuads();
    // Taken as a baseline, so the later checks need only the distance moved and not the sprites'
    // exact places.
    const float childX = quads[child->getAtlasIndex()].bl.x;
    const float grandchildX = quads[grandchild->getAtlasIndex()].bl.x;

    parent->setPosition(SGPoint(10, 0));
    // Dirtiness must reach the whole subtree as soon as the parent moves, before any draw, because
    // each descendant's quad in the atlas depends on the parent's position.
    EXPECT_TRUE(parent->isDirty());
    EXPECT_TRUE(child->isDirty());
    EXPECT_TRUE(grandchild->isDirty());
    batch->visit();
    // Fetched again after the visit, so the checks do not rely on the array staying where it was.
    quads = batch->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(quads[child->getAtlasIndex()].bl.x, childX + 10);
    EXPECT_FLOAT_EQ(quads[grandchild->getAtlasIndex()].bl.x, grandchildX + 10);
    EXPECT_FALSE(grandchild->isDirty());

    parent->setVisible(false);
    batch->visit();
    quads = batch->getTextureAtlas()->getQuads();
    // The child and grandchild were never hidden themselves; a hidden ancestor is enough. With all
    // four corners at one point a quad covers no pixels, yet it keeps its slot and the indices
    // stay as they were.
    for (SGSprite* s : {parent, child, grandchild}) {
        const sg::TexturedQuad& q = quads[s->getAtlasIndex()];
        for (const sg::QuadVertex* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
            EXPECT_EQ(v->x, 0.0f);
            EXPECT_EQ(v->y, 0.0f);
        }
    }
}

TEST_F(SpriteTest, LeavingTheBatchRestoresTheOwnQuad) {
    sg::SGTexture2D* texture = kxtest::makeQuadrantTexture();
    SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(texture, 0);
    SGSprite* sprite = spriteOf(texture, SGRect(0, 0, 8, 8));
    // The test's own reference keeps the sprite alive past its removal, since its quad is read
    // afterwards.
    sprite->retain();
    batch->addChild(sprite);
    sprite->setPosition(SGPoint(30, 30));
    batch->visit();
    batch->removeChild(sprite, true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    // In the batch the sprite lies around (30, 30); on its own again its quad must be in its own
    // space, from (0, 0) to (8, 8), with the position no longer worked into the vertices.
    expectVertex(sprite->getQuad().bl, 0, 0);
    expectVertex(sprite->getQuad().tr, 8, 8);
    sprite->release();

    // Removing null must leave the batch usable: it takes and drops another sprite right after.
    batch->removeChild(nullptr, true);
    SGSprite* a = spriteOf(texture, SGRect(0, 0, 8, 8));
    batch->addChild(a);
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(a->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getDescendants()->count(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
}

// Once every sprite is clean the batch leaves them alone; whatever changes afterwards (a move, a
// child's move under a clean parent, a new texture rectangle, an opacity) still shows at the next
// draw, and the unchanged sprites keep their place.
TEST_F(SpriteTest, CleanBatchLeavesItsSpritesAloneAndLaterChangesStillDraw) {
    sg::SGTexture2D* texture = kxtest::makeQuadrantTexture();
    SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(texture, 0);
    SGSprite* red = spriteOf(texture, SGRect(0, 0, 8, 8));
    SGSprite* green = spriteOf(texture, SGRect(8, 0, 8, 8));
    SGSprite* blue = spriteOf(texture, SGRect(0, 8, 8, 8));
    SGSprite* child = spriteOf(texture, SGRect(8, 8, 8, 8));
    // The child joins its parent before the batch does, so it enters the batch with blue and is
    // left out of the loop that adds the others.
    blue->addChild(child);
    for (SGSprite* s : {red, green, blue, child}) {
        s->setAnchorPoint(SGPoint(0, 0));
    }
    for (SGSprite* s : {red, green, blue}) {
        batch->addChild(s);
    }
    red->setPosition(SGPoint(4, 4));
    green->setPosition(SGPoint(16, 4));
    blue->setPosition(SGPoint(28, 4));
    child->setPosition(SGPoint(0, 20));  // inside blue: (28, 24)
    batch->visit();
    // One visit must clear the batch's own flag, which lets later visits skip the sprites.
    EXPECT_FALSE(batch->hasDirtySprites());
    EXPECT_TRUE(pixelIs(32, 28, kWhite));

    // A clean frame: nothing to update, the same picture.
    glClear(GL_COLOR_BUFFER_BIT);
    sg::drawCallCounter = 0;
    batch->visit();
    EXPECT_EQ(sg::drawCallCounter, 1u);
    EXPECT_TRUE(pixelIs(6, 6, kRed));
    EXPECT_TRUE(pixelIs(18, 6, kGreen));
    EXPECT_TRUE(pixelIs(30, 6, kBlue));
    EXPECT_TRUE(pixelIs(32, 28, kWhite));

    // One sprite moves; a child moves under its clean parent.
    green->setPosition(SGPoint(16, 36));
    child->setPosition(SGPoint(-24, 20));  // (4, 24)
    // The child is dirty while its parent is not, so the batch must learn of the change even
    // though blue, its direct child, looks clean.
    EXPECT_TRUE(batch->hasDirtySprites());
    EXPECT_FALSE(blue->isDirty());
    glClear(GL_COLOR_BUFFER_BIT);
    batch->visit();
    EXPECT_TRUE(pixelIs(18, 38, kGreen)) << "moved after a clean frame";
    EXPECT_TRUE(pixelIs(18, 6, kBlack));
    EXPECT_TRUE(pixelIs(6, 26, kWhite)) << "child moved under a clean parent";
    EXPECT_TRUE(pixelIs(32, 28, kBlack));
    EXPECT_TRUE(pixelIs(6, 6, kRed)) << "unchanged sprites keep their place";
    EXPECT_TRUE(pixelIs(30, 6, kBlue));

    // A new rectangle and an opacity after clean frames.
    red->setTextureRect(SGRect(8, 0, 8, 8));
    // The opacity is blue's alone: its child must still be drawn, as the white pixel at (6, 26)
    // shows.
    blue->setOpacity(0);
    glClear(GL_COLOR_BUFFER_BIT);
    batch->visit();
    EXPECT_TRUE(pixelIs(6, 6, kGreen)) << "texture rectangle changed";
    EXPECT_TRUE(pixelIs(30, 6, kBlack)) << "fully transparent";
    EXPECT_TRUE(pixelIs(6, 26, kWhite));
    EXPECT_FALSE(batch->hasDirtySprites());
}

// A transparent quad is left out only where blending it could not change a pixel: the source term is
// zero and the target's factor one, under a program that scales the texel by the vertex colour. Each
// case is drawn merged and alone, over grey; either way the blend function is left as the sprite's,
// for a later draw that blends under whatever is set.
TEST_F(SpriteTest, TransparentSpriteIsLeftOutOnlyWhereItCannotShow) {
    // One blend set-up and what it must give. The name appears only in failure messages; drawn is
    // the expected draw call, one or none.
    struct Case {
        const char* name;
        sg::sgBlendFunc blend;
        bool premultiplied;  // the opacity scales the colour too
        std::uint8_t opacity;
        const char* program;
        bool drawn;
        Rgb at;  // the sprite's red quarter over the grey
    };
    constexpr Rgb kGrey{64, 64, 64};
    // With opacity 0, colour kept and a source factor of ONE, red still adds to the grey: 255 + 64
    // is capped at 255 and the other channels stay 64, so the quad must be drawn. Opacity 1 gives
    // about 255 / 255 + 64 * 254 / 255 = 64.7 for red, which pixelIs cannot tell from grey; there
    // only the call count shows that the sprite was drawn.
    const Case cases[] = {
        {"alpha blend", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, false, 0, sg::BuiltinShaderKey::PositionTextureColor,
         false, kGrey},
        {"premultiplied", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, true, 0, sg::BuiltinShaderKey::PositionTextureColor, false,
         kGrey},
        {"additive alpha", {GL_SRC_ALPHA, GL_ONE}, false, 0, sg::BuiltinShaderKey::PositionTextureColor, false, kGrey},
        {"additive, colour kept", {GL_ONE, GL_ONE}, false, 0, sg::BuiltinShaderKey::PositionTextureColor, true,
         {255, 64, 64}},
        {"colour kept under ONE", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, false, 0,
         sg::BuiltinShaderKey::PositionTextureColor, true, {255, 64, 64}},
        {"program without the vertex colour", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, false, 0,
         sg::BuiltinShaderKey::PositionTexture, true, kRed},
        {"nearly transparent", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, false, 1,
         sg::BuiltinShaderKey::PositionTextureColor, true, kGrey},
    };
    glClearColor(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1.0f);
    for (const bool merged : {true, false}) {
        sg::QuadDrawMerger::shared().setEnabled(merged);
        for (const Case& c : cases) {
            glClear(GL_COLOR_BUFFER_BIT);
            // A new sprite and texture for each case, so no setting carries over from the one
            // before.
            SGSprite* sprite = spriteOf(kxtest::makeQuadrantTexture(), SGRect(0, 0, 16, 16));
            sprite->setShaderProgram(sg::SGShaderCache::sharedShaderCache()->programForKey(c.program));
            sprite->setBlendFunc(c.blend);
            // Set before the opacity, so the rule for scaling the colour is in force when the
            // opacity arrives.
            sprite->setOpacityModifyRGB(c.premultiplied);
            sprite->setOpacity(c.opacity);
            sprite->setPosition(SGPoint(32, 24));
            // A pair of factors that no case uses: finding the sprite's own pair afterwards proves
            // that the visit set it, even when it drew nothing.
            sg::blendFunc(GL_DST_COLOR, GL_ZERO);
            sg::drawCallCounter = 0;
            sprite->visit();
            EXPECT_EQ(sg::drawCallCounter, c.drawn ? 1u : 0u) << c.name << (merged ? ", merged" : ", alone");
            GLint source = 0;
            GLint target = 0;
            // Asks GL itself, not the state cache, because GL's state is what a later draw blends
            // under.
            glGetIntegerv(GL_BLEND_SRC_RGB, &source);
            glGetIntegerv(GL_BLEND_DST_RGB, &target);
            EXPECT_EQ(static_cast<GLenum>(source), c.blend.src) << c.name;
            EXPECT_EQ(static_cast<GLenum>(target), c.blend.dst) << c.name;
            // The sprite covers (24, 16) to (39, 31), its red quarter being the upper left; this
            // pixel is well inside that quarter, away from the filtered borders.
            EXPECT_TRUE(pixelIs(26, 28, c.at)) << c.name << (merged ? ", merged" : ", alone");
            EXPECT_TRUE(pixelIs(10, 10, kGrey)) << c.name;
        }
    }
    // The loop ends with merging off; this setting and the clear colour outlive the test, and
    // other tests expect a black background.
    sg::QuadDrawMerger::shared().setEnabled(true);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}
