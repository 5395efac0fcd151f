/*
 * Draws a tree of sprites that share one texture from a single atlas, instead of letting each
 * sprite draw itself. m_descendants lists the nested sprites flat, and its position i, the
 * sprite's atlas index i and the atlas quad i are meant to describe the same sprite, so
 * insertions, removals and swaps have to change them together. Adding a sprite appends its quad at
 * the end and marks the order dirty. The next visit sorts the tree by z and permutes the slots
 * into painting order, then draw lets changed sprites rewrite their quads before the atlas is
 * submitted.
 */
#include "engine/sprites/SGSpriteBatchNode.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <utility>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/gl/GLStateCache.h"
#include "engine/math/MatrixStack.h"
#include "engine/base/SGArray.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/sprites/SGSprite.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureAtlas.h"
#include "engine/base/SGLog.h"

namespace sg {

SGSpriteBatchNode::SGSpriteBatchNode() = default;

SGSpriteBatchNode::~SGSpriteBatchNode() {
    if (m_textureAtlas) {
        m_textureAtlas->release();
        m_textureAtlas = nullptr;
    }
    if (m_descendants) {
        m_descendants->release();
        m_descendants = nullptr;
    }
}

// A failed initialisation gives up the only reference and returns null. On success the batch is
// autoreleased, so a caller that wants to keep it must retain it or add it to a parent.
SGSpriteBatchNode* SGSpriteBatchNode::createWithTexture(SGTexture2D* texture, std::uint32_t capacity) {
    auto* batch = new SGSpriteBatchNode();
    if (!batch->initWithTexture(texture, capacity)) {
        batch->release();
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

// Starts from an empty texture object rather than null. The capacity of 0 selects kDefaultCapacity
// in initWithTexture.
bool SGSpriteBatchNode::init() {
    auto* texture = new SGTexture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SGSpriteBatchNode::initWithTexture(SGTexture2D* texture, std::uint32_t capacity) {
    m_blendFunc = sgBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    if (capacity == 0) {
        capacity = kDefaultCapacity;
    }
    auto* atlas = new SGTextureAtlas();
    // Past 16,384 sprites the atlas draws in several calls rather than leaving sprites out.
    atlas->setAllowsLargeCapacity(true);
    // The new atlas is built before the old one is released, so a failure here leaves the existing
    // atlas and lists in place.
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    if (m_textureAtlas) {
        m_textureAtlas->release();
    }
    m_textureAtlas = atlas;
    // Straight-alpha colours must be multiplied by alpha while blending, whereas premultiplied
    // ones already are. White at half alpha is stored as 1.0 or 0.5 respectively, and both
    // functions add 0.5 to the target. A null texture counts as straight alpha.
    if (!texture || !texture->hasPremultipliedAlpha()) {
        m_blendFunc = sgBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
    const unsigned int arrayCapacity = m_textureAtlas->getCapacity();
    if (!m_children) {
        m_children = new SGArray();
        m_children->initWithCapacity(arrayCapacity);
    }
    if (m_descendants) {
        m_descendants->release();
    }
    m_descendants = new SGArray();
    m_descendants->initWithCapacity(arrayCapacity);
    setShaderProgram(SGShaderCache::sharedShaderCache()->programForKey(BuiltinShaderKey::PositionTextureColor));
    return true;
}

SGTexture2D* SGSpriteBatchNode::getTexture() {
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

// A texture without premultiplied alpha, or null, replaces any function given to setBlendFunc; a
// premultiplied one leaves the current function as it is.
void SGSpriteBatchNode::setTexture(SGTexture2D* texture) {
    if (!m_textureAtlas) {
        return;
    }
    m_textureAtlas->setTexture(texture);
    if (!texture || !texture->hasPremultipliedAlpha()) {
        m_blendFunc = sgBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

void SGSpriteBatchNode::setBlendFunc(const sgBlendFunc& blendFunc) {
    m_blendFunc = blendFunc;
}

sgBlendFunc SGSpriteBatchNode::getBlendFunc() {
    return m_blendFunc;
}

// Adds the sprite and then, recursively, its sprite children, each at the end of the atlas. This
// parent-first order is provisional: sortAllChildren later moves the slots by z. Returns false if
// the sprite or any descendant tried could not be added; when the sprite itself fails, its
// children are not tried.
bool SGSpriteBatchNode::appendChild(SGSprite* sprite) {
    if (!sprite || !m_textureAtlas || !m_descendants) {
        return false;
    }
    m_reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    if (m_textureAtlas->getTotalQuads() >= m_textureAtlas->getCapacity()) {
        const std::uint32_t capacity = m_textureAtlas->getCapacity();
        // Grows by about a third: 29 becomes 30 * 4 / 3 = 40. Adding one first keeps small
        // capacities growing despite the integer division, so 0 becomes 1 and 1 becomes 2.
        const std::uint32_t grown = (capacity + 1) * 4 / 3;
        // No growth (an allocation failure or the atlas's largest capacity) leaves the sprite out.
        if (!m_textureAtlas->resizeCapacity(grown) ||
            m_textureAtlas->getTotalQuads() >= m_textureAtlas->getCapacity()) {
            SGLog::print("[SGSpriteBatchNode] cannot grow the atlas past %u quads; the sprite is not drawn",
                         m_textureAtlas->getCapacity());
            sprite->setBatchNode(nullptr);
            if (m_textureAtlas->getCapacity() == 0) {
                // The atlas lost its arrays: every descendant is out of it.
                for (unsigned int i = 0; i < m_descendants->count(); ++i) {
                    static_cast<SGSprite*>(m_descendants->objectAtIndex(i))->setAtlasIndex(
                        SGSprite::kIndexNotInitialized);
                }
                m_descendants->removeAllObjects();
            }
            return false;
        }
    }

    m_descendants->addObject(sprite);
    // The index is the position just filled in m_descendants, which ties the list entry to the
    // quad inserted at the same index.
    const std::uint32_t index = m_descendants->count() - 1;
    sprite->setAtlasIndex(index);
    m_textureAtlas->insertQuad(&sprite->getQuad(), index);

    bool ok = true;
    SGArray* children = sprite->getChildren();
    if (children) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            if (auto* child = dynamic_cast<SGSprite*>(children->objectAtIndex(i))) {
                // The recursive call stands before "&& ok" so that one failed child does not keep
                // its siblings from being tried.
                ok = appendChild(child) && ok;
            }
        }
    }
    return ok;
}

void SGSpriteBatchNode::removeSpriteFromAtlas(SGSprite* sprite) {
    if (!sprite || !m_textureAtlas || !m_descendants) {
        return;
    }
    // The index has to be used before setBatchNode(nullptr), which takes the sprite out of its
    // atlas.
    if (sprite->getAtlasIndex() != SGSprite::kIndexNotInitialized) {
        m_textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    }
    sprite->setBatchNode(nullptr);

    const unsigned int found = m_descendants->indexOfObject(sprite);
    if (found < m_descendants->count()) {
        m_descendants->removeObjectAtIndex(found);
        // Sprites behind the gap move down by one in the list, and their indices follow. Removing
        // index 2 of 5 turns 3 and 4 into 2 and 3.
        for (unsigned int i = found; i < m_descendants->count(); ++i) {
            auto* later = static_cast<SGSprite*>(m_descendants->objectAtIndex(i));
            later->setAtlasIndex(later->getAtlasIndex() - 1);
        }
    }

    // Children go after their parent, each by its own index, which the loop above has already
    // corrected for the parent's removal.
    SGArray* children = sprite->getChildren();
    if (children) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            if (auto* child = dynamic_cast<SGSprite*>(children->objectAtIndex(i))) {
                removeSpriteFromAtlas(child);
            }
        }
    }
}

// Gives the sprite the next slot in painting order by swapping it with the current occupant. Slots
// below *index are already final, so only a sprite still to be placed is displaced. For A B C to
// become C A B, placing C at 0 gives C B A, and placing A at 1 gives C A B.
void SGSpriteBatchNode::placeSprite(SGSprite* sprite, std::uint32_t* index) {
    const std::uint32_t old = sprite->getAtlasIndex();
    const std::uint32_t target = *index;
    sprite->setAtlasIndex(target);
    sprite->setOrderOfArrival(0);
    // An index of kIndexNotInitialized is never below the count, so it cannot reach the array
    // accesses.
    if (old != target && old < m_descendants->count() && target < m_descendants->count()) {
        SGObject** items = m_descendants->data->items;
        std::swap(items[old], items[target]);
        // After the swap, items[old] is the displaced sprite, which must learn its new slot.
        static_cast<SGSprite*>(items[old])->setAtlasIndex(old);
        if (old < m_textureAtlas->getTotalQuads() && target < m_textureAtlas->getTotalQuads()) {
            TexturedQuad* quads = m_textureAtlas->getQuads();
            std::swap(quads[old], quads[target]);
        }
    }
    ++*index;
}

// Numbers a subtree in painting order: children with negative z, the sprite itself, then the
// others. Children at z -1, 0 and 2 starting from index 0 give -1 slot 0, the sprite slot 1, and
// the rest 2 and 3. The children must already be sorted by z.
void SGSpriteBatchNode::updateAtlasIndex(SGSprite* sprite, std::uint32_t* index) {
    SGArray* children = sprite->getChildren();
    const unsigned int count = children ? children->count() : 0;
    if (count == 0) {
        placeSprite(sprite, index);
        return;
    }
    bool placed = false;
    if (static_cast<SGNode*>(children->objectAtIndex(0))->getZOrder() >= 0) {
        placeSprite(sprite, index);
        placed = true;
    }
    for (unsigned int i = 0; i < count; ++i) {
        auto* child = dynamic_cast<SGSprite*>(children->objectAtIndex(i));
        if (!child) {
            continue;
        }
        if (!placed && child->getZOrder() >= 0) {
            placeSprite(sprite, index);
            placed = true;
        }
        updateAtlasIndex(child, index);
    }
    // Every sprite child had a negative z, so the sprite is painted over them and takes the slot
    // after theirs.
    if (!placed) {
        placeSprite(sprite, index);
    }
}

void SGSpriteBatchNode::reorderBatch(bool reorder) {
    m_reorderChildDirty = reorder;
}

void SGSpriteBatchNode::addChild(SGNode* child, int z, int tag) {
    auto* sprite = dynamic_cast<SGSprite*>(child);
    if (!sprite) {
        SGLog::print("[SGSpriteBatchNode] takes only sprites as children");
        return;
    }
    SGNode::addChild(child, z, tag);
    // The result is not passed on: a sprite that finds no room stays a child of this node but has
    // no quad in the atlas.
    appendChild(sprite);
}

// Atlas slots do not move here; they are reassigned in sortAllChildren when m_reorderChildDirty is
// set.
void SGSpriteBatchNode::reorderChild(SGNode* child, int z) {
    if (!child || child->getZOrder() == z) {
        return;
    }
    SGNode::reorderChild(child, z);
}

// Accepts direct children only; a sprite nested under another sprite has that sprite as its parent
// and is ignored here.
void SGSpriteBatchNode::removeChild(SGNode* child, bool cleanup) {
    if (!child || child->getParent() != this) {
        return;
    }
    if (auto* sprite = dynamic_cast<SGSprite*>(child)) {
        // This comes before the base call, which may drop the last reference to the sprite.
        removeSpriteFromAtlas(sprite);
    }
    SGNode::removeChild(child, cleanup);
}

void SGSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_descendants) {
        for (unsigned int i = 0; i < m_descendants->count(); ++i) {
            // Nested sprites are detached too, so one that is retained elsewhere does not keep a
            // pointer to this batch. The quads are then dropped together below, without shifting
            // indices one by one.
            static_cast<SGSprite*>(m_descendants->objectAtIndex(i))->setBatchNode(nullptr);
        }
    }
    SGNode::removeAllChildrenWithCleanup(cleanup);
    if (m_descendants) {
        m_descendants->removeAllObjects();
    }
    if (m_textureAtlas) {
        m_textureAtlas->removeAllQuads();
    }
}

void SGSpriteBatchNode::sortAllChildren() {
    if (!m_reorderChildDirty) {
        return;
    }
    SGNode::sortAllChildren();
    if (m_children && m_children->count() > 0) {
        for (unsigned int i = 0; i < m_children->count(); ++i) {
            // The children's own lists must be in z order before updateAtlasIndex walks them,
            // since it places a sprite at its first child with z of 0 or more.
            static_cast<SGNode*>(m_children->objectAtIndex(i))->sortAllChildren();
        }
        std::uint32_t index = 0;
        for (unsigned int i = 0; i < m_children->count(); ++i) {
            if (auto* sprite = dynamic_cast<SGSprite*>(m_children->objectAtIndex(i))) {
                updateAtlasIndex(sprite, &index);
            }
        }
    }
    m_reorderChildDirty = false;
}

// Children are not visited one by one, because their quads are drawn from the atlas. Sorting has
// to precede draw, which submits the quads in slot order.
void SGSpriteBatchNode::visit() {
    if (!m_visible) {
        return;
    }
    matrixStackPush();
    sortAllChildren();
    transform();
    draw();
    matrixStackPop();
    m_orderOfArrival = 0;
}

void SGSpriteBatchNode::draw() {
    if (!m_textureAtlas || m_textureAtlas->getTotalQuads() == 0 || !m_shaderProgram) {
        return;
    }
    enableServerState(m_glServerState);
    m_shaderProgram->use();
    // Uniforms are set on the program in use, so use() has to come first.
    m_shaderProgram->setUniformsForBuiltins();
    // A clean sprite writes nothing: with no sprite marked dirty the walk would change nothing.
    if (m_children && m_hasDirtySprites) {
        // Cleared before the walk, so that a mark set during it is kept for the next draw.
        m_hasDirtySprites = false;
        for (unsigned int i = 0; i < m_children->count(); ++i) {
            static_cast<SGNode*>(m_children->objectAtIndex(i))->updateTransform();
        }
    }
    blendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_textureAtlas->drawQuads();
}

} // namespace sg
