#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/nodes/SGNode.h"
#include "engine/base/SGTypes.h"
#include "engine/textures/TexturePixelFormat.h"

namespace sg {

class SGImage;
class SGSprite;
class SGTexture2D;

// Node owning an offscreen framebuffer with a colour texture (and optionally a depth or
// depth-stencil renderbuffer). Drawing between beginRendering (or beginWithClear) and end lands in
// the texture at window coordinates; the texture is shown through a vertically flipped sprite, which
// is also a child of the node and owns the texture. A framebuffer the driver reports incomplete makes
// initialisation fail. beginRendering and end must pair; both do nothing on a render texture that
// was never initialised. Main thread only, with the GL context current.
class SGRenderTexture : public SGNode {
public:
    SGRenderTexture();
    // Releases the sprite, the texture copy and the image, deletes the framebuffer and the depth buffer.
    ~SGRenderTexture() override;

    // Autoreleased render texture of the size in points, RGBA8888, no depth buffer; null when it
    // cannot be initialised.
    static SGRenderTexture* create(int width, int height);

    // Texture of the size in pixels (rounded up to powers of two without NPOT support) cleared to
    // zero, framebuffer with the texture as colour attachment, renderbuffer of the depth-stencil
    // format (0: none). False, with everything made freed and the previous bindings restored, when
    // the size is not positive or too big, the pixel buffer cannot be allocated or the framebuffer
    // is incomplete. On success a sprite of the texture, scale Y -1 and blend (ONE,
    // ONE_MINUS_SRC_ALPHA), becomes the sprite and a child.
    virtual bool initWithSize(int width, int height, TexturePixelFormat format, GLuint depthStencilFormat);

    // Saves both matrix stacks, reapplies the director's projection, sets the viewport to the texture
    // and binds the framebuffer (remembering the one bound before).
    virtual void beginRendering();
    // beginRendering, then clears the colour buffer with the colour; the GL clear colour is kept.
    virtual void beginWithClear(float r, float g, float b, float a);
    // Binds the framebuffer of before the begin, restores the director's viewport and both matrix
    // stacks.
    virtual void end();

    // Nothing when invisible; else the sprite and the own drawing under the node's transform. Other
    // children are not visited.
    void visit() override;
    // Draws nothing: automatic drawing is never on.
    void draw() override;

    // The sprite showing the texture; null before initialisation.
    SGSprite* getSprite() const { return m_sprite; }
    // Releases the old sprite, retains the new one.
    void setSprite(SGSprite* sprite);

    SGRenderTexture(const SGRenderTexture&) = delete;
    SGRenderTexture& operator=(const SGRenderTexture&) = delete;

protected:
    // Frees the framebuffer, depth buffer and texture copy and releases the sprite (and with it the
    // texture); does not touch the children.
    void releaseResources();

    // Retained; also a child.
    SGSprite* m_sprite = nullptr;
    GLuint m_framebuffer = 0;
    GLuint m_depthBuffer = 0;
    // Context generation the framebuffer was made in; from another one it is not deleted.
    std::uint64_t m_framebufferGeneration = 0;
    GLint m_previousFramebuffer = 0;
    // Owned through the sprite made in initWithSize.
    SGTexture2D* m_texture = nullptr;
    // Retained; only with the "GL_QCOM" extension.
    SGTexture2D* m_textureCopy = nullptr;
    // Owned; never created here.
    SGImage* m_image = nullptr;
    TexturePixelFormat m_pixelFormat = kTexturePixelFormatRGBA8888;
    GLbitfield m_clearFlags = 0;
    sgColor4F m_clearColor = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_clearDepth = 0.0f;
    int m_clearStencil = 0;
    bool m_autoDraw = false;
};

}  // namespace sg
