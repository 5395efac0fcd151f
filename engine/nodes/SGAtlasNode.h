#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/nodes/SGNodeRGBA.h"
#include "engine/textures/SGTextureProtocol.h"
#include "engine/base/SGTypes.h"

namespace sg {

class SGTexture2D;
class SGTextureAtlas;

// A node that draws quads of one texture whose image is a grid of equal items; a subclass fills the
// quads in updateAtlasValues. Colour goes through the shader's "u_color" uniform. The texture atlas
// is retained. Main thread only.
class SGAtlasNode : public SGNodeRGBA, public SGTextureProtocol {
public:
    SGAtlasNode();
    // Releases the texture atlas.
    ~SGAtlasNode() override;

    // Item size in pixels; an atlas with room for itemsToRender quads. False when the atlas cannot
    // be allocated or the program "ShaderPositionTexture_uColor" is missing.
    bool initWithTexture(SGTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                         unsigned int itemsToRender);
    // Measure the texture in pixels; takes effect at initWithTexture.
    void setIgnoreContentScaleFactor(bool ignore);

    virtual SGTextureAtlas* getTextureAtlas();
    // Retains the new atlas before releasing the old one.
    virtual void setTextureAtlas(SGTextureAtlas* atlas);
    sgBlendFunc getBlendFunc() override;
    void setBlendFunc(const sgBlendFunc& blendFunc) override;
    virtual int getQuadsToDraw();
    virtual void setQuadsToDraw(int quads);
    // Fills the quads; nothing here.
    virtual void updateAtlasValues();
    // The atlas's texture.
    SGTexture2D* getTexture() override;
    // The atlas's texture; blend function and opacity flag follow its premultiplied alpha.
    void setTexture(SGTexture2D* texture) override;

    // The first quads-to-draw quads in one call.
    void draw() override;

    // The colour as set while opacity modifies the colour, else the real colour.
    const sgColor3B& getColor() override;
    void setColor(const sgColor3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override;

    int getItemsPerRow() const { return m_itemsPerRow; }
    int getItemsPerColumn() const { return m_itemsPerColumn; }
    unsigned int getItemWidth() const { return m_itemWidth; }
    unsigned int getItemHeight() const { return m_itemHeight; }
    bool isIgnoreContentScaleFactor() const { return m_ignoreContentScaleFactor; }

protected:
    int m_itemsPerRow = 0;
    int m_itemsPerColumn = 0;
    unsigned int m_itemWidth = 0;
    unsigned int m_itemHeight = 0;
    sgColor3B m_colorUnmodified{255, 255, 255};
    SGTextureAtlas* m_textureAtlas = nullptr;
    bool m_isOpacityModifyRGB = false;
    sgBlendFunc m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    int m_quadsToDraw = 0;
    int m_uniformColor = 0;
    bool m_ignoreContentScaleFactor = false;

private:
    SGAtlasNode(const SGAtlasNode&) = delete;
    SGAtlasNode& operator=(const SGAtlasNode&) = delete;

    // Blend function and opacity flag from the atlas texture's premultiplied alpha.
    void updateBlendFunc();
    void updateOpacityModifyRGB();
    // Items per row and column from the texture size and the item size.
    void calculateMaxItems();
};

} // namespace sg
