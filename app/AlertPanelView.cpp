#include "app/AlertPanelView.h"

#include <GLES2/gl2.h>

#include <string>

#include "app/AlertGlyphs.h"
#include "app/AlertPanel.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadDrawMerger.h"
#include "engine/gl/SGDrawingPrimitives.h"
#include "engine/labels/SGLabelAtlas.h"
#include "engine/math/MatrixStack.h"
#include "engine/textures/SGImage.h"
#include "engine/textures/SGTexture2D.h"

namespace kx {

namespace {

// Colours with premultiplied alpha, as the engine blends.
const sg::sgColor4F kShade{0.0f, 0.0f, 0.0f, 0.55f};
const sg::sgColor4F kPanel{0.16f, 0.17f, 0.21f, 1.0f};
const sg::sgColor4F kButton{0.30f, 0.33f, 0.40f, 1.0f};
const sg::sgColor4F kDefaultButton{0.20f, 0.45f, 0.80f, 1.0f};
const sg::sgColor3B kTitleColour{255, 200, 60};
const sg::sgColor3B kTextColour{255, 255, 255};

constexpr unsigned int kModelviewStack = 5888;

void fill(const sg::SGRect& rect, const sg::sgColor4F& colour) {
    sg::drawSolidRect(rect.origin, sg::SGPoint(rect.getMaxX(), rect.getMaxY()), colour);
}

void outline(const sg::SGRect& rect) {
    sg::setDrawColor(0.85f, 0.85f, 0.90f, 1.0f);
    sg::drawRect(rect.origin, sg::SGPoint(rect.getMaxX(), rect.getMaxY()));
}

} // namespace

AlertPanelView::~AlertPanelView() {
    for (sg::SGLabelAtlas* label : m_labels) {
        label->release();
    }
    if (m_texture) {
        m_texture->release();
    }
}

sg::SGLabelAtlas* AlertPanelView::label(std::size_t index) {
    if (!m_textureTried) {
        m_textureTried = true;
        sg::SGImage* image = createAlertGlyphImage();
        auto* texture = new sg::SGTexture2D();
        if (image && texture->initWithImage(image)) {
            m_texture = texture;
            sg::bindTexture2D(m_texture->getName());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        } else {
            texture->release();
        }
    }
    if (!m_texture) {
        return nullptr;
    }
    while (m_labels.size() <= index) {
        sg::SGLabelAtlas* made = sg::SGLabelAtlas::create("", m_texture, kAlertGlyphWidth, kAlertGlyphHeight,
                                                          kAlertFirstGlyph);
        if (!made) {
            return nullptr;
        }
        made->retain();
        made->setAnchorPoint(sg::SGPoint(0.0f, 0.0f));
        m_labels.push_back(made);
    }
    return m_labels[index];
}

void AlertPanelView::draw(const AlertPanel& panel) {
    // The scene's last merged sprites go first, under the panel.
    sg::flushMergedQuads();
    // The modelview's base holds the director's camera: the panel is drawn in design units under it.
    sg::matrixStackSelect(kModelviewStack);
    sg::matrixStackPush();
    sg::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    fill(panel.visible(), kShade);
    fill(panel.frame(), kPanel);
    outline(panel.frame());
    fill(panel.cancelRect(), kButton);
    outline(panel.cancelRect());
    fill(panel.otherRect(), kDefaultButton);
    outline(panel.otherRect());

    std::size_t next = 0;
    auto text = [&](const std::string& string, const sg::SGPoint& at, const sg::sgColor3B& colour) {
        sg::SGLabelAtlas* atlas = label(next++);
        if (!atlas) {
            return;
        }
        atlas->setString(string.c_str());
        atlas->setScale(panel.scale());
        atlas->setPosition(at);
        atlas->setColor(colour);
        atlas->visit();
    };
    const sg::SGRect& frame = panel.frame();
    text(panel.title(), panel.centredText(panel.title().size(), frame.getMinX(), frame.size.width, panel.titleBottom()),
         kTitleColour);
    for (std::size_t i = 0; i < panel.lines().size(); ++i) {
        const std::string& line = panel.lines()[i];
        text(line, panel.centredText(line.size(), frame.getMinX(), frame.size.width, panel.lineBottom(i)), kTextColour);
    }
    const float buttonTextBottom =
        panel.cancelRect().getMinY() + (panel.cancelRect().size.height - panel.lineHeight()) / 2.0f;
    text(panel.cancelButton(),
         panel.centredText(panel.cancelButton().size(), panel.cancelRect().getMinX(), panel.cancelRect().size.width,
                           buttonTextBottom),
         kTextColour);
    text(panel.otherButton(),
         panel.centredText(panel.otherButton().size(), panel.otherRect().getMinX(), panel.otherRect().size.width,
                           buttonTextBottom),
         kTextColour);

    sg::flushMergedQuads();
    sg::matrixStackPop();
}

} // namespace kx
