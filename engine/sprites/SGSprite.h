#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/math/SGAffineTransform.h"
#include "engine/nodes/SGNodeRGBA.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/math/SGSize.h"
#include "engine/textures/SGTextureProtocol.h"
#include "engine/base/SGTypes.h"
#include "engine/gl/TexturedQuad.h"

namespace sg {

class SGSpriteBatchNode;
class SGSpriteFrame;
class SGTexture2D;
class SGTextureAtlas;

// A node that shows a rectangle of a texture (possibly stored rotated, possibly trimmed) as one quad.
// Unbatched its quad joins a run of merged draws (one call for consecutive sprites of the same
// texture, program and blend function); inside a SGSpriteBatchNode it only writes its
// slot of the batch node's atlas when its transform or colour changed. The texture is retained; the
// batch node and its atlas are not. Main thread only.
class SGSprite : public SGNodeRGBA, public SGTextureProtocol {
public:
    // Atlas index of a sprite that is not in an atlas.
    static constexpr std::uint32_t kIndexNotInitialized = 0xFFFFFFFFu;

    SGSprite();
    // Releases the texture.
    ~SGSprite() override;

    // Untextured, zero rectangle; autoreleased.
    static SGSprite* create();
    // The whole image of the file through the texture cache; null when it cannot be loaded.
    static SGSprite* create(const char* file);
    static SGSprite* createWithTexture(SGTexture2D* texture);
    static SGSprite* createWithTexture(SGTexture2D* texture, const SGRect& rect);
    // Null for a null frame.
    static SGSprite* createWithSpriteFrame(SGSpriteFrame* frame);
    // Null when the sprite-frame cache does not know the name.
    static SGSprite* createWithSpriteFrameName(const char* name);

    // No texture, zero rectangle.
    bool init() override;
    // The whole texture (zero rectangle without one).
    virtual bool initWithTexture(SGTexture2D* texture);
    virtual bool initWithTexture(SGTexture2D* texture, const SGRect& rect);
    // False only when the node initialiser fails.
    virtual bool initWithTexture(SGTexture2D* texture, const SGRect& rect, bool rotated);
    // False for a null frame.
    virtual bool initWithSpriteFrame(SGSpriteFrame* frame);
    // False when the sprite-frame cache does not know the name.
    virtual bool initWithSpriteFrameName(const char* name);
    // False when the texture cannot be loaded.
    virtual bool initWithFile(const char* file);
    virtual bool initWithFile(const char* file, const SGRect& rect);

    // Picks the textured or the colour-only program; an unbatched sprite also takes the texture and
    // derives its blend function from it.
    void setTexture(SGTexture2D* texture) override;
    SGTexture2D* getTexture() override;
    void setBlendFunc(const sgBlendFunc& blendFunc) override;
    sgBlendFunc getBlendFunc() override;
    virtual SGSpriteBatchNode* getBatchNode();
    // With a batch node: identity transform to batch, the batch node's atlas. Null: out of any atlas,
    // own quad recomputed.
    virtual void setBatchNode(SGSpriteBatchNode* batchNode);
    // Not rotated, untrimmed size = rect size.
    virtual void setTextureRect(const SGRect& rect);
    // Content size = untrimmed size; the quad sits at the frame offset inside it.
    virtual void setTextureRect(const SGRect& rect, bool rotated, const SGSize& untrimmedSize);
    virtual void setVertexRect(const SGRect& rect);
    // Shows the frame's rectangle of the frame's texture; a null frame changes nothing.
    virtual void setDisplayFrame(SGSpriteFrame* frame);
    virtual bool isFrameDisplayed(SGSpriteFrame* frame);
    // A new autoreleased frame of what the sprite shows, in pixels.
    virtual SGSpriteFrame* displayFrame();
    // The frame at the index of the named animation; nothing when either does not exist.
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);
    virtual bool isDirty();
    virtual void setDirty(bool dirty);
    // Texture coordinates of the rect (points) against the atlas texture when batched, else the own.
    virtual void setTextureCoords(const SGRect& rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool dirty);

    void setPosition(const SGPoint& position) override;
    using SGNode::setPosition;
    void setRotation(float rotation) override;
    void setRotationX(float rotationX) override;
    void setRotationY(float rotationY) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setVertexZ(float vertexZ) override;
    void setAnchorPoint(const SGPoint& anchor) override;
    void setVisible(bool visible) override;

    using SGNode::addChild;
    // A batched sprite takes only sprites and puts them into its batch node.
    void addChild(SGNode* child, int z, int tag) override;
    void reorderChild(SGNode* child, int z) override;
    using SGNode::removeChild;
    void removeChild(SGNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    // A plain SGSprite without children, camera or batch node puts its quad into the merged run under
    // the parent's modelview, without a matrix of its own; any other sprite visits as a node does.
    void visit() override;
    // Joins the current run of merged quads (QuadDrawMerger) with its quad taken to eye space on the
    // CPU; a quad that cannot merge draws alone from client-side vertex pointers.
    void draw() override;
    // A dirty batched sprite writes its quad (zero vertices while hidden) to the atlas; then the children.
    void updateTransform() override;

    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const sgColor3B& color) override;
    void updateDisplayedColor(const sgColor3B& parentColor) override;
    // A different value recomputes the vertex colours.
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override;

    // Vertex colours from the displayed colour and opacity; a batched sprite writes them to the atlas.
    void updateColor();

    const TexturedQuad& getQuad() const { return m_quad; }
    std::uint32_t getAtlasIndex() const { return m_atlasIndex; }
    void setAtlasIndex(std::uint32_t index) { m_atlasIndex = index; }
    SGTextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    const SGRect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }
    const SGPoint& getOffsetPosition() const { return m_offsetPosition; }
    const SGAffineTransform& getTransformToBatch() const { return m_transformToBatch; }
    bool isShouldBeHidden() const { return m_shouldBeHidden; }
    bool isFlipX() const { return m_flipX; }
    bool isFlipY() const { return m_flipY; }

protected:
    SGTextureAtlas* m_textureAtlas = nullptr;
    std::uint32_t m_atlasIndex = kIndexNotInitialized;
    SGSpriteBatchNode* m_batchNode = nullptr;
    bool m_dirty = false;
    bool m_recursiveDirty = false;
    bool m_hasChildren = false;
    bool m_shouldBeHidden = false;
    SGAffineTransform m_transformToBatch{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    sgBlendFunc m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    SGTexture2D* m_texture = nullptr;
    SGRect m_rect;
    bool m_rectRotated = false;
    SGPoint m_offsetPosition;
    // Offset of the trimmed rectangle's centre from the untrimmed centre.
    SGPoint m_frameOffset;
    TexturedQuad m_quad{};
    bool m_opacityModifyRGB = true;
    bool m_flipX = false;
    bool m_flipY = false;

private:
    SGSprite(const SGSprite&) = delete;
    SGSprite& operator=(const SGSprite&) = delete;

    // After a transform setter: a batched sprite not yet marked marks itself and its sprite children.
    void markTransformDirty();
    // The own quad's vertices from the offset position and the rect size.
    void updateOwnQuadVertices();
    // True when drawing the quad cannot change a pixel (transparent under a blend function that then
    // keeps the target, as at opacity 0): it is not drawn at all.
    bool drawsNothing() const;
    // In place of a draw left out: the blend function is set as the draw would have left it, so that a
    // later draw that does not set its own blends as before. A pending merged run of that function
    // stays pending (the left-out quad adds no draw call); one of another is drawn first.
    void leaveBlendAsDrawn();
    // Appends the quad under the current modelview to the merged run; false when it cannot merge.
    bool drawMerged();
    // Appends the quad under modelview x local (a 2D transform at depth z); false when it cannot merge.
    bool appendMerged(const float* modelview, const SGAffineTransform& local, float z);
};

} // namespace sg
