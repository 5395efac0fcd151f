/*
 * Draws a run of quads from a retained texture atlas, tinted through one shader uniform.
 * initWithTexture comes first: it builds the atlas, derives the blend function, opacity flag and
 * grid counts from the atlas's texture, then looks up the program and its uniform. Two colours are
 * kept: the one the caller set, and the one handed to the base class, which is scaled by opacity
 * while the opacity flag is on. Drawing uses the inherited displayed colour and opacity.
 */
#include "engine/nodes/SGAtlasNode.h"

#include <GLES2/gl2.h>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureAtlas.h"

namespace sg {

SGAtlasNode::SGAtlasNode() = default;

SGAtlasNode::~SGAtlasNode() {
    if (m_textureAtlas) {
        m_textureAtlas->release();
        m_textureAtlas = nullptr;
    }
}

bool SGAtlasNode::initWithTexture(SGTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                                  unsigned int itemsToRender) {
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_colorUnmodified = sgColor3B{255, 255, 255};
    m_isOpacityModifyRGB = true;
    // These values suit premultiplied alpha; updateBlendFunc replaces them only when the texture
    // has none, and it runs after the atlas is stored because it finds the texture there.
    m_blendFunc = sgBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

    auto* atlas = new SGTextureAtlas();
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        atlas->release();
        return false;
    }
    setTextureAtlas(atlas);
    // setTextureAtlas took its own reference, so the one from new is given up here and the node's
    // reference remains.
    atlas->release();

    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    m_quadsToDraw = static_cast<int>(itemsToRender);

    SGGLProgram* program = SGShaderCache::sharedShaderCache()->programForKey(BuiltinShaderKey::PositionTextureUColor);
    setShaderProgram(program);
    if (!program) {
        return false;
    }
    m_uniformColor = program->getUniformLocation("u_color");
    return true;
}

void SGAtlasNode::setIgnoreContentScaleFactor(bool ignore) {
    m_ignoreContentScaleFactor = ignore;
}

void SGAtlasNode::calculateMaxItems() {
    SGTexture2D* texture = getTexture();
    if (!texture || m_itemWidth == 0 || m_itemHeight == 0) {
        m_itemsPerRow = m_itemsPerColumn = 0;
        return;
    }
    const SGSize size =
        m_ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Only whole items count: a width of 100 with items 32 wide gives 3.125, stored as 3.
    m_itemsPerRow = static_cast<int>(size.width / static_cast<float>(m_itemWidth));
    m_itemsPerColumn = static_cast<int>(size.height / static_cast<float>(m_itemHeight));
}

void SGAtlasNode::updateBlendFunc() {
    SGTexture2D* texture = getTexture();
    if (!texture || !texture->hasPremultipliedAlpha()) {
        m_blendFunc = sgBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

void SGAtlasNode::updateOpacityModifyRGB() {
    SGTexture2D* texture = getTexture();
    m_isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

SGTextureAtlas* SGAtlasNode::getTextureAtlas() {
    return m_textureAtlas;
}

void SGAtlasNode::setTextureAtlas(SGTextureAtlas* atlas) {
    if (atlas == m_textureAtlas) {
        return;
    }
    if (atlas) {
        atlas->retain();
    }
    if (m_textureAtlas) {
        m_textureAtlas->release();
    }
    m_textureAtlas = atlas;
}

sgBlendFunc SGAtlasNode::getBlendFunc() {
    return m_blendFunc;
}

void SGAtlasNode::setBlendFunc(const sgBlendFunc& blendFunc) {
    m_blendFunc = blendFunc;
}

int SGAtlasNode::getQuadsToDraw() {
    return m_quadsToDraw;
}

void SGAtlasNode::setQuadsToDraw(int quads) {
    m_quadsToDraw = quads;
}

void SGAtlasNode::updateAtlasValues() {}

SGTexture2D* SGAtlasNode::getTexture() {
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void SGAtlasNode::setTexture(SGTexture2D* texture) {
    if (!m_textureAtlas) {
        return;
    }
    m_textureAtlas->setTexture(texture);
    // A blend function chosen by the caller is overwritten here if the new texture lacks
    // premultiplied alpha.
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void SGAtlasNode::draw() {
    // Zero and negative counts stop here, before the unsigned cast below could turn -1 into
    // 4294967295.
    if (!m_shaderProgram || !m_textureAtlas || m_quadsToDraw <= 0) {
        return;
    }
    enableServerState(m_glServerState);
    // The program must be current before its uniforms are written, as OpenGL ES sets uniforms on
    // the program in use.
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    blendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_shaderProgram->setUniform4f(m_uniformColor, m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f,
                                  m_displayedColor.b / 255.0f, m_displayedOpacity / 255.0f);
    m_textureAtlas->drawNumberOfQuads(static_cast<std::uint32_t>(m_quadsToDraw));
}

const sgColor3B& SGAtlasNode::getColor() {
    if (m_isOpacityModifyRGB) {
        return m_colorUnmodified;
    }
    return SGNodeRGBA::getColor();
}

void SGAtlasNode::setColor(const sgColor3B& color) {
    sgColor3B c = color;
    m_colorUnmodified = color;
    if (m_isOpacityModifyRGB) {
        // Red 200 at displayed opacity 128 becomes 200 * 128 / 255 = 100, the fraction dropped.
        // The unscaled 200 stays in m_colorUnmodified, so repeated opacity changes do not
        // compound.
        c.r = static_cast<uint8_t>(c.r * m_displayedOpacity / 255);
        c.g = static_cast<uint8_t>(c.g * m_displayedOpacity / 255);
        c.b = static_cast<uint8_t>(c.b * m_displayedOpacity / 255);
    }
    SGNodeRGBA::setColor(c);
}

void SGAtlasNode::setOpacity(uint8_t opacity) {
    // The base goes first because setColor scales by the inherited displayed opacity.
    SGNodeRGBA::setOpacity(opacity);
    if (m_isOpacityModifyRGB) {
        setColor(m_colorUnmodified);
    }
}

void SGAtlasNode::setOpacityModifyRGB(bool value) {
    // Read under the old flag, so it is the unscaled colour if the flag was on. It must be a copy:
    // getColor can return a reference to m_colorUnmodified, which setColor overwrites.
    const sgColor3B kept = getColor();
    m_isOpacityModifyRGB = value;
    setColor(kept);
}

bool SGAtlasNode::isOpacityModifyRGB() {
    return m_isOpacityModifyRGB;
}

} // namespace sg
