/*
 * Draws text by cutting equal cells from a grid picture and writing one textured quad per byte
 * into the texture atlas. setString makes room first, then stores the text, has updateAtlasValues
 * fill the quads from it, and finally sets the content size and the number of quads to draw. Since
 * updateAtlasValues takes no arguments and works from the stored text and colour, it can be run
 * again by itself. A multi-byte UTF-8 character takes one cell for each of its bytes.
 */
#include "engine/labels/SGLabelAtlas.h"

#include <cstdio>
#include <cstring>

#include "engine/director/SGDirector.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureAtlas.h"
#include "engine/base/SGLog.h"

namespace sg {

SGLabelAtlas* SGLabelAtlas::create(const char* text, SGTexture2D* texture, unsigned int itemWidth,
                                   unsigned int itemHeight, int startCharacter) {
    auto* label = new SGLabelAtlas();
    if (!label->initWithString(text, texture, itemWidth, itemHeight, startCharacter)) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool SGLabelAtlas::initWithString(const char* text, SGTexture2D* texture, unsigned int itemWidth,
                                  unsigned int itemHeight, int startCharacter) {
    const char* safe = text ? text : "";
    if (!SGAtlasNode::initWithTexture(texture, itemWidth, itemHeight,
                                      static_cast<unsigned int>(std::strlen(safe)))) {
        return false;
    }
    // setString lays the glyphs out from this value, so it has to be stored first.
    m_startCharacter = startCharacter;
    setString(safe);
    return true;
}

void SGLabelAtlas::setString(const char* text) {
    const char* safe = text ? text : "";
    const std::size_t length = std::strlen(safe);
    if (m_textureAtlas && length > m_textureAtlas->getCapacity()) {
        const auto wanted = static_cast<std::uint32_t>(length);
        if (!m_textureAtlas->resizeCapacity(wanted) || m_textureAtlas->getCapacity() < wanted) {
            SGLog::print("[SGLabelAtlas] cannot grow the atlas to %zu quads; the text is cut to %u", length,
                         m_textureAtlas->getCapacity());
        }
    }
    m_string = safe;
    updateAtlasValues();
    // The size covers the whole text even when fewer quads fit; only the draw count below is
    // limited to the capacity.
    setContentSize(SGSize(static_cast<float>(length * m_itemWidth), static_cast<float>(m_itemHeight)));
    std::size_t drawn = length;
    if (m_textureAtlas && drawn > m_textureAtlas->getCapacity()) {
        drawn = m_textureAtlas->getCapacity();
    }
    m_quadsToDraw = static_cast<int>(drawn);
}

const char* SGLabelAtlas::getString() {
    return m_string.c_str();
}

void SGLabelAtlas::updateAtlasValues() {
    if (!m_textureAtlas) {
        return;
    }
    SGTexture2D* texture = m_textureAtlas->getTexture();
    std::size_t n = m_string.size();
    if (n > m_textureAtlas->getCapacity()) {
        n = m_textureAtlas->getCapacity();
    }
    if (!texture || n == 0 || m_itemsPerRow <= 0) {
        return;
    }
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    float itemWide = static_cast<float>(m_itemWidth);
    float itemHigh = static_cast<float>(m_itemHeight);
    // Texture coordinates are fractions of the pixel size, so the item size is brought to pixels
    // first: 16 at scale 2 becomes 32, a tenth of a 320 pixel wide texture.
    if (!m_ignoreContentScaleFactor) {
        const float scale = SGDirector::sharedDirector()->getContentScaleFactor();
        itemWide *= scale;
        itemHigh *= scale;
    }
    const sgColor4B color{m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    TexturedQuad* quads = m_textureAtlas->getQuads();
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(m_string[i]);
        // The second modulo turns a negative remainder into a cell: with start character 48, byte
        // 50 gives 2 and byte 32 gives -16, then 240.
        const int a = ((static_cast<int>(byte) - m_startCharacter) % 256 + 256) % 256;
        // row counts cells across and column counts them down: cell 23 with 10 items per row has
        // row 3 and column 2.
        const int row = a % m_itemsPerRow;
        const int column = a / m_itemsPerRow;
        const float left = row * itemWide / textureWide;
        const float right = left + itemWide / textureWide;
        const float top = column * itemHigh / textureHigh;
        const float bottom = top + itemHigh / textureHigh;

        TexturedQuad& quad = quads[i];
        quad.tl.u = left;
        quad.tl.v = top;
        quad.tr.u = right;
        quad.tr.v = top;
        quad.bl.u = left;
        quad.bl.v = bottom;
        quad.br.u = right;
        quad.br.v = bottom;

        const float x1 = static_cast<float>(i * m_itemWidth);
        const float x2 = static_cast<float>((i + 1) * m_itemWidth);
        const float y2 = static_cast<float>(m_itemHeight);
        quad.bl.x = x1;
        quad.bl.y = 0.0f;
        quad.bl.z = 0.0f;
        quad.br.x = x2;
        quad.br.y = 0.0f;
        quad.br.z = 0.0f;
        quad.tl.x = x1;
        quad.tl.y = y2;
        quad.tl.z = 0.0f;
        quad.tr.x = x2;
        quad.tr.y = y2;
        quad.tr.z = 0.0f;
        quad.tl.color = quad.tr.color = quad.bl.color = quad.br.color = color;
    }
    const auto count = static_cast<std::uint32_t>(n);
    // The total only grows here; after a shorter text the surplus quads stay in the atlas and
    // m_quadsToDraw tells how many belong to the text.
    if (count > m_textureAtlas->getTotalQuads()) {
        m_textureAtlas->increaseTotalQuadsWith(count - m_textureAtlas->getTotalQuads());
    }
}

} // namespace sg
