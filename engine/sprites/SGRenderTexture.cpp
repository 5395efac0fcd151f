/*
 * Renders into a texture through an offscreen framebuffer and shows the result as a sprite.
 * initWithSize builds the GL objects and hands its texture reference over to the sprite; m_texture
 * stays as a plain pointer that also tells the begin and end methods whether there is anything to
 * draw into. beginRendering changes the matrix stacks, the viewport and the framebuffer binding,
 * and end undoes this. One object has a single slot for the previous framebuffer, so its begin
 * calls must not nest. releaseResources serves the destructor, a repeated initialisation and the
 * failure paths.
 */
#include "engine/sprites/SGRenderTexture.h"

#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstdlib>

#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/director/SGConfiguration.h"
#include "engine/director/SGDirector.h"
#include "engine/gl/QuadDrawMerger.h"
#include "engine/math/SGGeometry.h"
#include "engine/textures/SGImage.h"
#include "engine/math/SGSize.h"
#include "engine/platform/SGGLContext.h"
#include "engine/sprites/SGSprite.h"
#include "engine/textures/SGTexture2D.h"

namespace sg {

namespace {

// A new texture of the size in pixels from the zeroed pixels, or null.
SGTexture2D* makeTexture(const void* pixels, TexturePixelFormat format, std::uint32_t wide, std::uint32_t high,
                         const SGSize& contentSize) {
    auto* texture = new SGTexture2D();
    if (!texture->initWithData(pixels, format, wide, high, contentSize)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

}  // namespace

SGRenderTexture::SGRenderTexture() = default;

SGRenderTexture::~SGRenderTexture() {
    releaseResources();
    if (m_image) {
        m_image->release();
    }
}

// Each handle is reset to 0 or null once its object is given up, so a second call finds nothing to
// free and initWithSize can start over.
void SGRenderTexture::releaseResources() {
    // Names of a context that is gone may name objects of the current one: left alone.
    const bool current = m_framebufferGeneration == SGGLContext::generation();
    if (m_framebuffer != 0) {
        if (current) {
            glDeleteFramebuffers(1, &m_framebuffer);
        }
        m_framebuffer = 0;
    }
    if (m_depthBuffer != 0) {
        if (current) {
            glDeleteRenderbuffers(1, &m_depthBuffer);
        }
        m_depthBuffer = 0;
    }
    if (m_textureCopy) {
        m_textureCopy->release();
        m_textureCopy = nullptr;
    }
    // Dropping the sprite can destroy the texture with it, so m_texture, which holds no reference,
    // is cleared right after.
    setSprite(nullptr);
    m_texture = nullptr;
}

// Changes the reference alone, not the child list: initWithSize removes the old sprite and adds
// the new one itself. Retaining first covers the same sprite being set again.
void SGRenderTexture::setSprite(SGSprite* sprite) {
    if (sprite) {
        sprite->retain();
    }
    if (m_sprite) {
        m_sprite->release();
    }
    m_sprite = sprite;
}

SGRenderTexture* SGRenderTexture::create(int width, int height) {
    auto* renderTexture = new SGRenderTexture();
    if (!renderTexture->initWithSize(width, height, kTexturePixelFormatRGBA8888, 0)) {
        renderTexture->release();
        return nullptr;
    }
    renderTexture->autorelease();
    return renderTexture;
}

bool SGRenderTexture::initWithSize(int width, int height, TexturePixelFormat format, GLuint depthStencilFormat) {
    // On a repeated call the old sprite must leave the child list while m_sprite still points to
    // it.
    if (m_sprite) {
        removeChild(m_sprite, true);
    }
    releaseResources();
    SGDirector* director = SGDirector::sharedDirector();
    SGConfiguration* configuration = SGConfiguration::sharedConfiguration();
    const float scale = director->getContentScaleFactor();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);

    // Points become whole pixels, with the fraction cut off: width 101 at scale 1.5 gives 151.
    const int w = static_cast<int>(static_cast<float>(width) * scale);
    const int h = static_cast<int>(static_cast<float>(height) * scale);
    int maxSize = configuration->getMaxTextureSize();
    // Without a usable limit from the configuration the driver is asked directly.
    if (maxSize <= 0) {
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    }
    if (w <= 0 || h <= 0 || w > maxSize || h > maxSize) {
        return false;
    }
    std::uint32_t wide = static_cast<std::uint32_t>(w);
    std::uint32_t high = static_cast<std::uint32_t>(h);
    // Here both sides grow to a power of two: 300 x 200 becomes 512 x 256, while contentSize below
    // keeps 300 x 200.
    if (!configuration->supportsNPOT()) {
        wide = static_cast<std::uint32_t>(nextPowerOfTwo(wide));
        high = static_cast<std::uint32_t>(nextPowerOfTwo(high));
    }

    void* pixels = std::calloc(static_cast<std::size_t>(wide) * high, 4);
    if (!pixels) {
        return false;
    }
    const SGSize contentSize(static_cast<float>(w), static_cast<float>(h));
    m_pixelFormat = format;
    // Held here until the sprite takes it.
    SGTexture2D* texture = makeTexture(pixels, format, wide, high, contentSize);
    if (texture && configuration->hasGLExtension("GL_QCOM")) {
        m_textureCopy = makeTexture(pixels, format, wide, high, contentSize);
    }
    std::free(pixels);
    // With the extension both textures are required. The first is still a local reference and is
    // released by hand; releaseResources takes care of the copy.
    if (!texture || (configuration->hasGLExtension("GL_QCOM") && !m_textureCopy)) {
        if (texture) {
            texture->release();
        }
        releaseResources();
        return false;
    }

    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    glGenFramebuffers(1, &m_framebuffer);
    // Ties the framebuffer name to the current context, so releaseResources can tell later whether
    // the name is still its own.
    m_framebufferGeneration = SGGLContext::generation();
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);

    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, static_cast<GLsizei>(wide),
                              static_cast<GLsizei>(high));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        // The packed format holds depth and stencil in one renderbuffer, so the same buffer is
        // attached at both points.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        }
    }

    // Drawing into an incomplete framebuffer would silently draw nothing.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The bindings go back before the result is judged, so success and failure both leave the
    // caller's framebuffer and renderbuffer bound.
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFramebuffer));
    if (!complete) {
        texture->release();
        releaseResources();
        return false;
    }

    texture->setNearestFilter();
    SGSprite* sprite = SGSprite::createWithTexture(texture);
    // The sprite has retained the texture in its setTexture, so the reference from makeTexture can
    // go.
    texture->release();
    if (!sprite) {
        releaseResources();
        return false;
    }
    setSprite(sprite);
    // Set after the last step that can fail, so a non-null m_texture means that the framebuffer is
    // complete.
    m_texture = texture;
    // Row 0 of the texture is the bottom of what was drawn, but a sprite shows row 0 at the top.
    // Colours drawn over the cleared texture are treated as premultiplied.
    sprite->setScaleY(-1.0f);
    sprite->setBlendFunc(sgBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    m_autoDraw = false;
    addChild(sprite);
    return true;
}

void SGRenderTexture::beginRendering() {
    if (!m_texture) {
        return;
    }
    // Merged draws pending for the screen go there before the framebuffer changes.
    flushMergedQuads();
    // Both stacks are saved before the projection is reapplied and the modelview scaled; end pops
    // one entry from each.
    matrixStackSelect(MatrixModeProjection);
    matrixStackPush();
    matrixStackSelect(MatrixModeModelview);
    matrixStackPush();

    SGDirector* director = SGDirector::sharedDirector();
    director->setProjection(director->getProjection());

    const float wide = static_cast<float>(m_texture->getPixelsWide());
    const float high = static_cast<float>(m_texture->getPixelsHigh());
    // Comes after setProjection, so that the texture-sized viewport is the one in force.
    glViewport(0, 0, static_cast<GLsizei>(wide), static_cast<GLsizei>(high));

    // Window coordinates land in the texture at the same scale.
    const SGSize window = director->getWinSizeInPixels();
    if (window.width > 0.0f && window.height > 0.0f) {
        // Makes up for the different viewport size: a window width of 960 and a texture width of
        // 480 give rx = 2, planes at -0.5 and 0.5 and so an x scale of 2. One window pixel then
        // still covers one texture pixel.
        const float rx = window.width / wide;
        const float ry = window.height / high;
        Mat4 ortho;
        Mat4::orthographic(&ortho, -1.0f / rx, 1.0f / rx, -1.0f / ry, 1.0f / ry, -1.0f, 1.0f);
        matrixStackSelect(MatrixModeModelview);
        matrixStackMultiply(&ortho);
    }

    // Read again at each begin, since another framebuffer may be bound than at initialisation,
    // such as that of an outer render texture.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);

    // The copy is attached just for the clear, so the colour clear lands there and the drawn
    // texture keeps its content. A depth buffer stays attached throughout, so the clear reaches it
    // too.
    if (m_textureCopy) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    }
}

void SGRenderTexture::beginWithClear(float r, float g, float b, float a) {
    if (!m_texture) {
        return;
    }
    // The framebuffer has to be bound first, or the clear would hit the previous target.
    beginRendering();
    GLfloat saved[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
}

void SGRenderTexture::end() {
    if (!m_texture) {
        return;
    }
    // Quads still waiting in the merger belong to the texture and must be drawn while its
    // framebuffer is bound.
    flushMergedQuads();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFramebuffer));
    SGDirector::sharedDirector()->setViewport();
    matrixStackSelect(MatrixModeProjection);
    matrixStackPop();
    matrixStackSelect(MatrixModeModelview);
    matrixStackPop();
}

void SGRenderTexture::visit() {
    if (!m_visible) {
        return;
    }
    matrixStackPush();
    transform();
    // The child list is not walked here, so the sprite, itself a child, is drawn just once.
    if (m_sprite) {
        m_sprite->visit();
    }
    draw();
    matrixStackPop();
    m_orderOfArrival = 0;
}

void SGRenderTexture::draw() {}

}  // namespace sg
