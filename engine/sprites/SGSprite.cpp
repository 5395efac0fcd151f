/*
 * Draws a textured or plain coloured quad, alone or as part of a batch node. The initialisers lead
 * to one initWithTexture, which sets the defaults and fills m_quad; later changes of rect, frame,
 * colour or opacity write into the same quad. Outside a batch the corners stay in the sprite's own
 * coordinates, and visit or draw hands them transformed to the merger or issues a separate draw
 * call. Inside a batch the transform setters mark the sprite dirty, and updateTransform later
 * writes batch-space corners into the atlas.
 */
#include "engine/sprites/SGSprite.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadDrawMerger.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/sprites/SGAnimation.h"
#include "engine/sprites/SGAnimationCache.h"
#include "engine/sprites/SGAnimationFrame.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/sprites/SGSpriteBatchNode.h"
#include "engine/sprites/SGSpriteFrame.h"
#include "engine/sprites/SGSpriteFrameCache.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureAtlas.h"
#include "engine/textures/SGTextureCache.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

// Eye-space coordinates a merged quad may reach: half the 2^16 that some rasterisers take.
constexpr float kMaxMergedEyeCoordinate = 32768.0f;

// Pixels per point: the sprite keeps its rects in points, while texture sizes are in pixels.
float spriteContentScale() {
    return SGDirector::sharedDirector()->getContentScaleFactor();
}

// Finishes a creator: the sprite autoreleased, or destroyed and null when the initialiser failed.
SGSprite* finish(SGSprite* sprite, bool ok) {
    if (!ok) {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

void setVertex(QuadVertex& v, float x, float y, float z) {
    v.x = x;
    v.y = y;
    v.z = z;
}

// A fragment of this colour, transparent, blended so leaves the target as it was: the source term is
// zero (factor ZERO or SRC_ALPHA, or factor ONE with the colour all zero) and the target's factor one.
bool blendKeepsTarget(const sgBlendFunc& blend, const sgColor4B& c) {
    if (c.a != 0) {
        return false;
    }
    // With ONE and ONE_MINUS_SRC_ALPHA, colour (0, 0, 0, 0) gives 0 + target x 1. Colour (10, 0,
    // 0, 0) fails the test, because under the same blend it would still add red.
    const bool sourceTermZero = blend.src == GL_ZERO || blend.src == GL_SRC_ALPHA ||
                                (blend.src == GL_ONE && c.r == 0 && c.g == 0 && c.b == 0);
    const bool targetKept = blend.dst == GL_ONE || blend.dst == GL_ONE_MINUS_SRC_ALPHA;
    return sourceTermZero && targetKept;
}

} // namespace

SGSprite::SGSprite() = default;

SGSprite::~SGSprite() {
    if (m_texture) {
        m_texture->release();
        m_texture = nullptr;
    }
}

SGSprite* SGSprite::create() {
    auto* sprite = new SGSprite();
    return finish(sprite, sprite->init());
}

SGSprite* SGSprite::create(const char* file) {
    auto* sprite = new SGSprite();
    return finish(sprite, sprite->initWithFile(file));
}

SGSprite* SGSprite::createWithTexture(SGTexture2D* texture) {
    auto* sprite = new SGSprite();
    return finish(sprite, sprite->initWithTexture(texture));
}

SGSprite* SGSprite::createWithTexture(SGTexture2D* texture, const SGRect& rect) {
    auto* sprite = new SGSprite();
    return finish(sprite, sprite->initWithTexture(texture, rect));
}

SGSprite* SGSprite::createWithSpriteFrame(SGSpriteFrame* frame) {
    if (!frame) {
        return nullptr;
    }
    auto* sprite = new SGSprite();
    return finish(sprite, sprite->initWithSpriteFrame(frame));
}

SGSprite* SGSprite::createWithSpriteFrameName(const char* name) {
    return createWithSpriteFrame(SGSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name));
}

bool SGSprite::init() {
    // Without a texture, setTexture picks the colour-only program and draw leaves out the texture
    // coordinates.
    return initWithTexture(nullptr, SGRect());
}

bool SGSprite::initWithTexture(SGTexture2D* texture) {
    SGRect rect;
    if (texture) {
        rect.size = texture->getContentSize();
    }
    return initWithTexture(texture, rect);
}

bool SGSprite::initWithTexture(SGTexture2D* texture, const SGRect& rect) {
    return initWithTexture(texture, rect, false);
}

bool SGSprite::initWithTexture(SGTexture2D* texture, const SGRect& rect, bool rotated) {
    if (!SGNodeRGBA::init()) {
        return false;
    }
    // Cleared directly and first, because setDirty, setTexture and setTextureRect below behave
    // differently while a batch node is set.
    m_batchNode = nullptr;
    m_recursiveDirty = false;
    setDirty(false);
    m_opacityModifyRGB = true;
    m_flipX = m_flipY = false;
    m_blendFunc = sgBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

    SGNode::setAnchorPoint(SGPoint(0.5f, 0.5f));
    m_offsetPosition = SGPoint();
    m_hasChildren = false;

    std::memset(&m_quad, 0, sizeof(m_quad));
    // White leaves the texel unchanged when the shader multiplies it by the vertex colour.
    const sgColor4B white{255, 255, 255, 255};
    m_quad.tl.color = m_quad.bl.color = m_quad.tr.color = m_quad.br.color = white;

    // The texture has to be set before the rect: setTextureCoords divides by its pixel size and
    // leaves the coordinates alone when there is none.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);
    return true;
}

bool SGSprite::initWithSpriteFrame(SGSpriteFrame* frame) {
    if (!frame) {
        return false;
    }
    // This first pass treats the rect as untrimmed and unrotated. setDisplayFrame then lays the
    // quad out again with the frame's offset, rotation and untrimmed size.
    const bool ok = initWithTexture(frame->getTexture(), frame->getRect());
    setDisplayFrame(frame);
    return ok;
}

bool SGSprite::initWithSpriteFrameName(const char* name) {
    SGSpriteFrame* frame = SGSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    if (!frame) {
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool SGSprite::initWithFile(const char* file) {
    if (!file) {
        return false;
    }
    SGTexture2D* texture = SGTextureCache::sharedTextureCache()->addImage(file);
    if (!texture) {
        return false;
    }
    return initWithTexture(texture);
}

bool SGSprite::initWithFile(const char* file, const SGRect& rect) {
    if (!file) {
        return false;
    }
    SGTexture2D* texture = SGTextureCache::sharedTextureCache()->addImage(file);
    if (!texture) {
        return false;
    }
    return initWithTexture(texture, rect);
}

void SGSprite::setTexture(SGTexture2D* texture) {
    setShaderProgram(SGShaderCache::sharedShaderCache()->programForKey(
        texture ? BuiltinShaderKey::PositionTextureColor : BuiltinShaderKey::PositionColor));
    // A batched sprite samples the atlas texture, so its own texture and blend function stay as
    // they are.
    if (m_batchNode) {
        return;
    }
    if (texture == m_texture) {
        return;
    }
    if (texture) {
        texture->retain();
    }
    if (m_texture) {
        m_texture->release();
    }
    m_texture = texture;
    // Replaces a blend function chosen earlier, so a custom setBlendFunc has to follow setTexture.
    updateBlendFunc();
}

SGTexture2D* SGSprite::getTexture() {
    return m_texture;
}

void SGSprite::setBlendFunc(const sgBlendFunc& blendFunc) {
    m_blendFunc = blendFunc;
}

sgBlendFunc SGSprite::getBlendFunc() {
    return m_blendFunc;
}

SGSpriteBatchNode* SGSprite::getBatchNode() {
    return m_batchNode;
}

// Joining a batch starts from the identity transform, and the real one is computed in
// updateTransform. Null detaches the sprite and drops its atlas and atlas index.
void SGSprite::setBatchNode(SGSpriteBatchNode* batchNode) {
    m_batchNode = batchNode;
    if (batchNode) {
        m_transformToBatch = affineTransformMakeIdentity();
        m_textureAtlas = batchNode->getTextureAtlas();
        return;
    }
    m_atlasIndex = kIndexNotInitialized;
    m_textureAtlas = nullptr;
    m_recursiveDirty = false;
    setDirty(false);
    // The corners may still be in batch space from updateTransform, so they are rebuilt in the
    // sprite's own coordinates.
    updateOwnQuadVertices();
}

void SGSprite::setTextureRect(const SGRect& rect) {
    setTextureRect(rect, false, rect.size);
}

void SGSprite::setTextureRect(const SGRect& rect, bool rotated, const SGSize& untrimmedSize) {
    m_rectRotated = rotated;
    // The content size is the untrimmed one, so the anchor point and layout do not shift between
    // frames that are trimmed differently.
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // Centres the rect in the content size and adds the frame's offset: content 100 x 80, rect 60
    // x 40 and offset (5, -2) give (20 + 5, 20 - 2) = (25, 18).
    m_offsetPosition = SGPoint(m_frameOffset.x + (m_contentSize.width - m_rect.size.width) / 2.0f,
                               m_frameOffset.y + (m_contentSize.height - m_rect.size.height) / 2.0f);
    // Batched corners are in batch space and have to wait for updateTransform; the texture
    // coordinates are already in the quad.
    if (m_batchNode) {
        setDirty(true);
        return;
    }
    updateOwnQuadVertices();
}

// Writes the corners without the node's transform, which is applied when drawing. An offset of
// (25, 18) and a rect of 60 x 40 give x from 25 to 85 and y from 18 to 58.
void SGSprite::updateOwnQuadVertices() {
    const float x1 = m_offsetPosition.x;
    const float y1 = m_offsetPosition.y;
    const float x2 = x1 + m_rect.size.width;
    const float y2 = y1 + m_rect.size.height;
    setVertex(m_quad.bl, x1, y1, 0.0f);
    setVertex(m_quad.br, x2, y1, 0.0f);
    setVertex(m_quad.tl, x1, y2, 0.0f);
    setVertex(m_quad.tr, x2, y2, 0.0f);
}

void SGSprite::setVertexRect(const SGRect& rect) {
    m_rect = rect;
}

void SGSprite::setTextureCoords(const SGRect& rectInPoints) {
    const float scale = spriteContentScale();
    const SGRect r(rectInPoints.origin.x * scale, rectInPoints.origin.y * scale, rectInPoints.size.width * scale,
                   rectInPoints.size.height * scale);
    // The coordinates must be fractions of the texture that is really sampled, which for a batched
    // sprite is the atlas texture.
    SGTexture2D* texture = m_batchNode ? (m_textureAtlas ? m_textureAtlas->getTexture() : nullptr) : m_texture;
    if (!texture) {
        return;
    }
    const float w = static_cast<float>(texture->getPixelsWide());
    const float h = static_cast<float>(texture->getPixelsHigh());
    // Guards the divisions below; the old coordinates stay.
    if (w <= 0.0f || h <= 0.0f) {
        return;
    }
    // A rotated frame lies on its side in the texture, so its height runs along u and its width
    // along v. At scale 1 in a 256 x 256 texture, a rect at (64, 0) of size 32 x 128 spans u from
    // 0.25 to 0.75 and v from 0 to 0.125.
    if (m_rectRotated) {
        const float left = r.origin.x / w;
        const float right = (r.origin.x + r.size.height) / w;
        const float top = r.origin.y / h;
        const float bottom = (r.origin.y + r.size.width) / h;
        m_quad.bl.u = left;
        m_quad.bl.v = top;
        m_quad.br.u = left;
        m_quad.br.v = bottom;
        m_quad.tl.u = right;
        m_quad.tl.v = top;
        m_quad.tr.u = right;
        m_quad.tr.v = bottom;
    } else {
        // v grows downwards from the rect's top edge, so the bottom corners get the larger value:
        // y 0 and height 64 in a texture 256 high give 0 at the top and 0.25 at the bottom.
        const float left = r.origin.x / w;
        const float right = (r.origin.x + r.size.width) / w;
        const float top = r.origin.y / h;
        const float bottom = (r.origin.y + r.size.height) / h;
        m_quad.bl.u = left;
        m_quad.bl.v = bottom;
        m_quad.br.u = right;
        m_quad.br.v = bottom;
        m_quad.tl.u = left;
        m_quad.tl.v = top;
        m_quad.tr.u = right;
        m_quad.tr.v = top;
    }
}

void SGSprite::setDisplayFrame(SGSpriteFrame* frame) {
    if (!frame) {
        return;
    }
    // Offset and texture have to be in place before setTextureRect, which works out the quad's
    // position from the one and its texture coordinates from the other.
    m_frameOffset = frame->getOffset();
    SGTexture2D* texture = frame->getTexture();
    if (texture != m_texture) {
        setTexture(texture);
    }
    m_rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), m_rectRotated, frame->getUntrimmedSize());
}

bool SGSprite::isFrameDisplayed(SGSpriteFrame* frame) {
    if (!frame) {
        return false;
    }
    SGTexture2D* texture = frame->getTexture();
    // Textures are compared by GL name, with 0 for none, so two texture objects with the same name
    // count as equal.
    const GLuint frameName = texture ? texture->getName() : 0;
    const GLuint ownName = m_texture ? m_texture->getName() : 0;
    return frame->getRect().equals(m_rect) && frameName == ownName && frame->getOffset().equals(m_frameOffset);
}

// Builds a new frame from the current state. The sprite's values are in points and are scaled to
// pixels: at scale 2 a rect of 50 x 30 becomes 100 x 60.
SGSpriteFrame* SGSprite::displayFrame() {
    const float scale = spriteContentScale();
    const SGRect rect(m_rect.origin.x * scale, m_rect.origin.y * scale, m_rect.size.width * scale,
                      m_rect.size.height * scale);
    return SGSpriteFrame::createWithTexture(m_texture, rect, m_rectRotated,
                                            SGPoint(m_frameOffset.x * scale, m_frameOffset.y * scale),
                                            m_contentSize * scale);
}

// An unknown animation, an index out of range, an entry of another type or an entry without a
// sprite frame leaves the current frame on show.
void SGSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex) {
    SGAnimation* animation = SGAnimationCache::sharedAnimationCache()->animationByName(animationName);
    if (!animation || frameIndex < 0) {
        return;
    }
    SGArray* frames = animation->getFrames();
    if (!frames || static_cast<unsigned int>(frameIndex) >= frames->count()) {
        return;
    }
    auto* entry = dynamic_cast<SGAnimationFrame*>(frames->objectAtIndex(static_cast<unsigned int>(frameIndex)));
    if (entry) {
        setDisplayFrame(entry->getSpriteFrame());
    }
}

bool SGSprite::isDirty() {
    return m_dirty;
}

// Marking a batched sprite dirty also notifies the batch node; clearing the flag does not.
void SGSprite::setDirty(bool dirty) {
    m_dirty = dirty;
    if (dirty && m_batchNode) {
        m_batchNode->noteDirtySprite();
    }
}

void SGSprite::updateBlendFunc() {
    // Premultiplied texels already carry their alpha, so the source factor is ONE and updateColor
    // has to multiply the vertex colour by the opacity as well. Otherwise, also without a texture,
    // the SRC_ALPHA factor does that multiplication during blending.
    if (m_texture && m_texture->hasPremultipliedAlpha()) {
        m_blendFunc = sgBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    } else {
        m_blendFunc = sgBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    }
}

// Marks this sprite and its sprite ancestors below the batch node, so that a sort starting at the
// top gets down to the changed list: sortAllChildren returns at once on an unmarked sprite. The
// early return ends the climb at sprites already marked.
void SGSprite::setReorderChildDirtyRecursively() {
    if (m_reorderChildDirty) {
        return;
    }
    m_reorderChildDirty = true;
    for (SGNode* node = m_parent; node && node != static_cast<SGNode*>(m_batchNode); node = node->getParent()) {
        if (auto* sprite = dynamic_cast<SGSprite*>(node)) {
            sprite->setReorderChildDirtyRecursively();
        }
    }
}

void SGSprite::setDirtyRecursively(bool dirty) {
    m_recursiveDirty = dirty;
    setDirty(dirty);
    if (!m_hasChildren || !m_children) {
        return;
    }
    // A child's transform to the batch is built on its parent's, so a change here makes the whole
    // subtree of sprites stale.
    for (unsigned int i = 0; i < m_children->count(); ++i) {
        if (auto* child = dynamic_cast<SGSprite*>(m_children->objectAtIndex(i))) {
            child->setDirtyRecursively(true);
        }
    }
}

// m_recursiveDirty shows that the subtree is already marked, so several setter calls before the
// next updateTransform cost one walk. Outside a batch no transformed corners are kept, so there is
// nothing to mark.
void SGSprite::markTransformDirty() {
    if (!m_batchNode || m_recursiveDirty) {
        return;
    }
    m_recursiveDirty = true;
    setDirty(true);
    if (m_hasChildren) {
        setDirtyRecursively(true);
    }
}

// This setter and the ones down to setVisible let the base class store the value and then mark the
// sprite. Without the mark a batched sprite would keep its old corners in the atlas.
void SGSprite::setPosition(const SGPoint& position) {
    SGNode::setPosition(position);
    markTransformDirty();
}

void SGSprite::setRotation(float rotation) {
    SGNode::setRotation(rotation);
    markTransformDirty();
}

void SGSprite::setRotationX(float rotationX) {
    SGNode::setRotationX(rotationX);
    markTransformDirty();
}

void SGSprite::setRotationY(float rotationY) {
    SGNode::setRotationY(rotationY);
    markTransformDirty();
}

void SGSprite::setSkewX(float skewX) {
    SGNode::setSkewX(skewX);
    markTransformDirty();
}

void SGSprite::setSkewY(float skewY) {
    SGNode::setSkewY(skewY);
    markTransformDirty();
}

void SGSprite::setScaleX(float scaleX) {
    SGNode::setScaleX(scaleX);
    markTransformDirty();
}

void SGSprite::setScaleY(float scaleY) {
    SGNode::setScaleY(scaleY);
    markTransformDirty();
}

void SGSprite::setScale(float scale) {
    SGNode::setScale(scale);
    markTransformDirty();
}

// The depth is part of each batched corner, so it counts as a transform change.
void SGSprite::setVertexZ(float vertexZ) {
    SGNode::setVertexZ(vertexZ);
    markTransformDirty();
}

void SGSprite::setAnchorPoint(const SGPoint& anchor) {
    SGNode::setAnchorPoint(anchor);
    markTransformDirty();
}

// A batched sprite is hidden by collapsing its quad in updateTransform, so a change of visibility
// has to mark it and its children dirty.
void SGSprite::setVisible(bool visible) {
    SGNode::setVisible(visible);
    markTransformDirty();
}

void SGSprite::addChild(SGNode* child, int z, int tag) {
    if (!child) {
        return;
    }
    if (m_batchNode) {
        auto* sprite = dynamic_cast<SGSprite*>(child);
        if (!sprite) {
            SGLog::print("[SGSprite] a batched sprite takes only sprites as children");
            return;
        }
        // The batch node gets the sprite before SGNode::addChild puts it into this child list. The
        // marks set next make the coming sort include this sprite.
        m_batchNode->appendChild(sprite);
        if (!m_reorderChildDirty) {
            setReorderChildDirtyRecursively();
        }
    }
    SGNode::addChild(child, z, tag);
    m_hasChildren = true;
}

void SGSprite::reorderChild(SGNode* child, int z) {
    if (!child || child->getZOrder() == z) {
        return;
    }
    // A set m_reorderChildDirty means that a sort is already pending, so the batch node is told
    // just once.
    if (m_batchNode && !m_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_batchNode->reorderBatch(true);
    }
    SGNode::reorderChild(child, z);
}

void SGSprite::removeChild(SGNode* child, bool cleanup) {
    if (!child || child->getParent() != this) {
        return;
    }
    // The quad leaves the atlas while the child is still linked and alive; the base removal below
    // may drop its last reference.
    if (m_batchNode) {
        if (auto* sprite = dynamic_cast<SGSprite*>(child)) {
            m_batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    SGNode::removeChild(child, cleanup);
}

void SGSprite::removeAllChildrenWithCleanup(bool cleanup) {
    // As in removeChild, the quads leave the atlas before the base class lets go of the children.
    if (m_batchNode && m_children) {
        for (unsigned int i = 0; i < m_children->count(); ++i) {
            if (auto* sprite = dynamic_cast<SGSprite*>(m_children->objectAtIndex(i))) {
                m_batchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    SGNode::removeAllChildrenWithCleanup(cleanup);
    m_hasChildren = false;
}

void SGSprite::sortAllChildren() {
    if (!m_reorderChildDirty) {
        return;
    }
    SGNode::sortAllChildren();
    // In a batch the sort continues into the children's own lists, since the order of the whole
    // subtree matters there. Child sprites without a pending change return at once.
    if (m_batchNode && m_children) {
        for (unsigned int i = 0; i < m_children->count(); ++i) {
            static_cast<SGNode*>(m_children->objectAtIndex(i))->sortAllChildren();
        }
    }
    m_reorderChildDirty = false;
}

// Lets a fully faded sprite skip its draw call. With opacity 0 and premultiplied colour,
// updateColor stores (0, 0, 0, 0) in the four corners, and the usual ONE and ONE_MINUS_SRC_ALPHA
// blend passes the test.
bool SGSprite::drawsNothing() const {
    // Walks the corners as an array, which relies on m_quad holding four QuadVertex members back
    // to back, starting with tl. draw and appendMerged rely on the same layout.
    const QuadVertex* v = &m_quad.tl;
    for (int i = 0; i < 4; ++i) {
        if (!blendKeepsTarget(m_blendFunc, v[i].color)) {
            return false;
        }
    }
    // Only programs whose fragment is the vertex colour, alone or times the texel, are known to
    // turn a zero colour into a zero fragment.
    SGShaderCache* cache = SGShaderCache::sharedShaderCache();
    return m_shaderProgram == cache->programForKey(BuiltinShaderKey::PositionTextureColor) ||
           m_shaderProgram == cache->programForKey(BuiltinShaderKey::PositionColor);
}

// A skipped sprite still sets its blend function, so that whatever is drawn next finds the same
// blend state as after a real draw.
void SGSprite::leaveBlendAsDrawn() {
    blendFunc(m_blendFunc.src, m_blendFunc.dst);
}

// Tries the cheapest way first: skip a quad that changes nothing, then merge it with others, and
// set up a separate draw call if the merger cannot take it.
void SGSprite::draw() {
    if (!m_shaderProgram) {
        return;
    }
    if (drawsNothing()) {
        leaveBlendAsDrawn();
        return;
    }
    if (drawMerged()) {
        return;
    }
    enableServerState(m_glServerState);
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    blendFunc(m_blendFunc.src, m_blendFunc.dst);

    constexpr GLsizei kStride = sizeof(QuadVertex);
    // The attribute pointers lead straight into m_quad in client memory. OpenGL ES reads them as
    // addresses just while no vertex buffer is bound; otherwise they would count as offsets into
    // that buffer.
    const auto* base = reinterpret_cast<const unsigned char*>(&m_quad.tl);
    if (m_texture) {
        bindTexture2D(m_texture->getName());
        enableVertexAttribs(kVertexAttribFlagPosColorTex);
    } else {
        // Without a texture the texture coordinate array stays disabled, and its pointer is not
        // set below.
        bindTexture2D(0);
        enableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
    }
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride, base + offsetof(QuadVertex, x));
    if (m_texture) {
        glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kStride,
                              base + offsetof(QuadVertex, u));
    }
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          base + offsetof(QuadVertex, color));
    // The strip takes the corners in memory order, and its two triangles share the second and
    // third corner.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++drawCallCounter;
}

// draw expects the node's transform to be on the modelview stack already, so the identity and
// depth 0 are passed here. visit passes the node's own transform instead.
bool SGSprite::drawMerged() {
    return appendMerged(matrixStackTop(MatrixModeModelview)->mat, SGAffineTransform{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
                        0.0f);
}

// Computes the eye-space corners on the CPU, so that sprites with different transforms can share a
// draw call. The matrix is column-major, with its translation in m[12] to m[14]. False means that
// nothing was added and the caller has to draw the quad in another way.
bool SGSprite::appendMerged(const float* m, const SGAffineTransform& t, float z) {
    // Eye-space positions keep three coordinates: only a modelview without a projective row merges.
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) {
        return false;
    }
    // modelview x local, local = (a c 0 tx; b d 0 ty; 0 0 1 z; 0 0 0 1).
    const float ax = m[0] * t.a + m[4] * t.b;
    const float ay = m[0] * t.c + m[4] * t.d;
    const float bx = m[1] * t.a + m[5] * t.b;
    const float by = m[1] * t.c + m[5] * t.d;
    const float cx = m[2] * t.a + m[6] * t.b;
    const float cy = m[2] * t.c + m[6] * t.d;
    // The translation of the product: an identity modelview moved by (100, 50), with tx = 10, ty =
    // 20 and z = 0, gives ox = 110 and oy = 70. If t is otherwise the identity, a corner at (5, 5)
    // ends up at (115, 75).
    const float ox = m[0] * t.tx + m[4] * t.ty + m[8] * z + m[12];
    const float oy = m[1] * t.tx + m[5] * t.ty + m[9] * z + m[13];
    const float oz = m[2] * t.tx + m[6] * t.ty + m[10] * z + m[14];
    const QuadVertex* in = &m_quad.tl;
    // Collected here first, so that a corner failing the range test leaves no half-written quad in
    // the merger.
    float eye[4][3];
    for (int i = 0; i < 4; ++i) {
        const float x = in[i].x;
        const float y = in[i].y;
        const float vz = in[i].z;
        eye[i][0] = ax * x + ay * y + m[8] * vz + ox;
        eye[i][1] = bx * x + by * y + m[9] * vz + oy;
        eye[i][2] = cx * x + cy * y + m[10] * vz + oz;
        // Some rasterisers (Mesa's llvmpipe) drop a whole triangle whose submitted positions reach
        // 2^16: such a quad, far larger than any view or far from the eye, is drawn alone from its
        // own small coordinates under the full matrix.
        for (const float c : eye[i]) {
            if (std::fabs(c) >= kMaxMergedEyeCoordinate) {
                return false;
            }
        }
    }
    // Program, texture name and blend function go along because one draw call can have just one of
    // each.
    TexturedQuad* out =
        QuadDrawMerger::shared().appendQuad(m_shaderProgram, m_texture ? m_texture->getName() : 0, m_blendFunc);
    if (!out) {
        return false;
    }
    QuadVertex* to = &out->tl;
    for (int i = 0; i < 4; ++i) {
        to[i].x = eye[i][0];
        to[i].y = eye[i][1];
        to[i].z = eye[i][2];
        to[i].color = in[i].color;
        to[i].u = in[i].u;
        to[i].v = in[i].v;
    }
    return true;
}

void SGSprite::visit() {
    // The short way below suits a plain leaf: no batch node, camera, grid or children, and exactly
    // this class, because a subclass may override draw, which the short way does not call.
    if (m_batchNode || m_camera || m_grid || (m_children && m_children->count() > 0) ||
        typeid(*this) != typeid(SGSprite)) {
        SGNode::visit();
        return;
    }
    if (!m_visible) {
        return;
    }
    if (m_shaderProgram) {
        // Handing nodeToParentTransform and m_vertexZ straight to appendMerged saves pushing,
        // changing and popping the modelview stack for this sprite.
        if (drawsNothing()) {
            leaveBlendAsDrawn();
        } else if (!appendMerged(matrixStackTop(MatrixModeModelview)->mat, nodeToParentTransform(), m_vertexZ)) {
            // The merger refused the quad, so the base visit takes over completely.
            SGNode::visit();
            return;
        }
        // Outside a running node visit the quad is flushed at once instead of being left waiting
        // in the merger.
        if (!SGNode::isVisiting()) {
            flushMergedQuads();
        }
    }
    m_orderOfArrival = 0;
}

void SGSprite::updateTransform() {
    if (m_dirty) {
        // Null when the parent is the batch node itself; the transform to the parent is then
        // already the transform to the batch.
        auto* parentSprite = m_parent != static_cast<SGNode*>(m_batchNode) ? dynamic_cast<SGSprite*>(m_parent)
                                                                            : nullptr;
        // A hidden sprite keeps its atlas slot, but its corners collapse into one point and cover
        // no pixels. m_shouldBeHidden hands this state down: a child reads its parent's flag here.
        if (!m_visible || (parentSprite && parentSprite->m_shouldBeHidden)) {
            setVertex(m_quad.tl, 0.0f, 0.0f, 0.0f);
            setVertex(m_quad.bl, 0.0f, 0.0f, 0.0f);
            setVertex(m_quad.tr, 0.0f, 0.0f, 0.0f);
            setVertex(m_quad.br, 0.0f, 0.0f, 0.0f);
            m_shouldBeHidden = true;
        } else {
            m_shouldBeHidden = false;
            if (!m_parent || m_parent == static_cast<SGNode*>(m_batchNode) || !parentSprite) {
                m_transformToBatch = nodeToParentTransform();
            } else {
                // Needs the parent's m_transformToBatch to be up to date, so a sprite computes its
                // own before it passes the call on to its children at the end.
                m_transformToBatch = affineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
            }
            const SGAffineTransform& t = m_transformToBatch;
            const float x1 = m_offsetPosition.x;
            const float y1 = m_offsetPosition.y;
            const float x2 = x1 + m_rect.size.width;
            const float y2 = y1 + m_rect.size.height;
            const float z = m_vertexZ;
            // Each corner is (a x + c y + tx, b x + d y + ty). With a = d = 1, b = c = 0, a
            // translation of (10, 20), no offset and a rect of 30 x 40, the quad runs from (10,
            // 20) to (40, 60).
            setVertex(m_quad.bl, t.a * x1 + t.c * y1 + t.tx, t.b * x1 + t.d * y1 + t.ty, z);
            setVertex(m_quad.br, t.a * x2 + t.c * y1 + t.tx, t.b * x2 + t.d * y1 + t.ty, z);
            setVertex(m_quad.tl, t.a * x1 + t.c * y2 + t.tx, t.b * x1 + t.d * y2 + t.ty, z);
            setVertex(m_quad.tr, t.a * x2 + t.c * y2 + t.tx, t.b * x2 + t.d * y2 + t.ty, z);
        }
        // Without an atlas slot there is no quad to overwrite.
        if (m_textureAtlas && m_atlasIndex != kIndexNotInitialized) {
            m_textureAtlas->updateQuad(&m_quad, m_atlasIndex);
        }
        // Cleared so that the next transform setter marks the subtree again.
        m_recursiveDirty = false;
        setDirty(false);
    }
    // Most batched sprites are leaves: no walk into an empty child list.
    if (m_hasChildren) {
        SGNode::updateTransform();
    }
}

// The four opacity and colour overrides let the base class settle the displayed value, and
// updateColor then brings the vertex colours into line with it.
void SGSprite::setOpacity(uint8_t opacity) {
    SGNodeRGBA::setOpacity(opacity);
    updateColor();
}

void SGSprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    SGNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void SGSprite::setColor(const sgColor3B& color) {
    SGNodeRGBA::setColor(color);
    updateColor();
}

void SGSprite::updateDisplayedColor(const sgColor3B& parentColor) {
    SGNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void SGSprite::setOpacityModifyRGB(bool value) {
    if (m_opacityModifyRGB == value) {
        return;
    }
    m_opacityModifyRGB = value;
    // The stored vertex colours depend on the flag, so they have to be computed again.
    updateColor();
}

bool SGSprite::isOpacityModifyRGB() {
    return m_opacityModifyRGB;
}

void SGSprite::updateColor() {
    const uint8_t o = m_displayedOpacity;
    sgColor4B c{m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, o};
    // Premultiplies the colour by the opacity and cuts off the fraction: 200 at opacity 128 gives
    // 200 x 128 / 255 = 100.39, stored as 100.
    if (m_opacityModifyRGB) {
        const double factor = o / 255.0;
        c.r = static_cast<uint8_t>(c.r * factor);
        c.g = static_cast<uint8_t>(c.g * factor);
        c.b = static_cast<uint8_t>(c.b * factor);
    }
    m_quad.tl.color = m_quad.bl.color = m_quad.tr.color = m_quad.br.color = c;
    if (!m_batchNode) {
        return;
    }
    // A new colour does not move the corners, so the quad can go to the atlas at once. Before the
    // sprite has a slot it is marked dirty instead, and updateTransform deals with it later.
    if (m_textureAtlas && m_atlasIndex != kIndexNotInitialized) {
        m_textureAtlas->updateQuad(&m_quad, m_atlasIndex);
    } else {
        setDirty(true);
    }
}

} // namespace sg
