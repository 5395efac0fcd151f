#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/nodes/SGNode.h"
#include "engine/textures/SGTextureProtocol.h"
#include "engine/base/SGTypes.h"

namespace sg {

class SGArray;
class SGSprite;
class SGTexture2D;
class SGTextureAtlas;

// Draws every sprite of its subtree with one draw call from one texture atlas (one call per 16,384
// quads past that: the atlas takes any number of sprites): descendant i of the
// descendants array owns quad i of the atlas, in draw order (children with negative z, the parent,
// then the others). Children must be sprites of the atlas's texture. Atlas and descendants array
// are retained. Main thread only.
class SGSpriteBatchNode : public SGNode, public SGTextureProtocol {
public:
    // Atlas capacity used for a requested capacity of 0.
    static constexpr std::uint32_t kDefaultCapacity = 29;

    // No atlas, no descendants.
    SGSpriteBatchNode();
    // Releases the atlas and the descendants array.
    ~SGSpriteBatchNode() override;

    // Autoreleased; null when the atlas cannot be set up.
    static SGSpriteBatchNode* createWithTexture(SGTexture2D* texture, std::uint32_t capacity = kDefaultCapacity);

    // A new empty texture, default capacity.
    bool init() override;
    // False when the atlas cannot be allocated.
    virtual bool initWithTexture(SGTexture2D* texture, std::uint32_t capacity);

    SGTexture2D* getTexture() override;
    void setTexture(SGTexture2D* texture) override;
    void setBlendFunc(const sgBlendFunc& blendFunc) override;
    sgBlendFunc getBlendFunc() override;

    // Puts the sprite and its sprite children at the end of the atlas. False, with a log line, when
    // the atlas cannot grow to hold them (memory, or past 16,777,216 quads; those left out are not drawn).
    bool appendChild(SGSprite* sprite);
    // Takes the sprite and its children out of the atlas and the descendants array.
    void removeSpriteFromAtlas(SGSprite* sprite);
    // Gives the sprite (and its children, in draw order) the atlas slots from *index on.
    void updateAtlasIndex(SGSprite* sprite, std::uint32_t* index);
    // Sets the reorder flag.
    void reorderBatch(bool reorder);
    // A sprite of the batch was marked dirty: the next draw updates the children's transforms.
    // Until then a draw leaves every sprite as it is.
    void noteDirtySprite() { m_hasDirtySprites = true; }
    bool hasDirtySprites() const { return m_hasDirtySprites; }

    using SGNode::addChild;
    // Sprites only; the node's addChild, then appendChild.
    void addChild(SGNode* child, int z, int tag) override;
    void reorderChild(SGNode* child, int z) override;
    using SGNode::removeChild;
    void removeChild(SGNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    // Sorts and draws the whole subtree at once; the children are never visited one by one.
    void visit() override;
    // Writes the dirty quads (no walk over the children when no sprite was marked dirty), then one
    // draw call; nothing while the atlas holds no quads.
    void draw() override;

    SGTextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    SGArray* getDescendants() const { return m_descendants; }

protected:
    SGTextureAtlas* m_textureAtlas = nullptr;
    sgBlendFunc m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    SGArray* m_descendants = nullptr;
    bool m_hasDirtySprites = false;

private:
    SGSpriteBatchNode(const SGSpriteBatchNode&) = delete;
    SGSpriteBatchNode& operator=(const SGSpriteBatchNode&) = delete;

    // Moves the sprite to slot *index (swapping with the one there) and advances *index.
    void placeSprite(SGSprite* sprite, std::uint32_t* index);
};

} // namespace sg
