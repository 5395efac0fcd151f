#include "app/AlertPanelView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/AlertFont.h"
#include "app/AlertPanel.h"
#include "app/AlertText.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadDrawMerger.h"
#include "engine/gl/SGDrawingPrimitives.h"
#include "engine/math/MatrixStack.h"
#include "engine/sprites/SGSprite.h"
#include "engine/textures/SGTexture2D.h"

namespace kx {

namespace {

// Colours with premultiplied alpha, as the engine blends.
const sg::sgColor4F kShade{0.0f, 0.0f, 0.0f, 0.55f};
const sg::sgColor4F kPanel{0.16f, 0.17f, 0.21f, 1.0f};
const sg::sgColor4F kButton{0.30f, 0.33f, 0.40f, 1.0f};
const sg::sgColor4F kDefaultButton{0.20f, 0.45f, 0.80f, 1.0f};
const std::uint8_t kTitleColour[3] = {255, 200, 60};
const std::uint8_t kTextColour[3] = {255, 255, 255};

constexpr unsigned int kModelviewStack = 5888;

void fill(const sg::SGRect& rect, const sg::sgColor4F& colour) {
    sg::drawSolidRect(rect.origin, sg::SGPoint(rect.getMaxX(), rect.getMaxY()), colour);
}

void outline(const sg::SGRect& rect) {
    sg::setDrawColor(0.85f, 0.85f, 0.90f, 1.0f);
    sg::drawRect(rect.origin, sg::SGPoint(rect.getMaxX(), rect.getMaxY()));
}

// The design coordinate whose pixel (offset + value x scale) is the nearest whole one.
float onWholePixel(float value, float scale, float offset) {
    return (std::round(offset + value * scale) - offset) / scale;
}

} // namespace

AlertPanelView::~AlertPanelView() {
    if (m_text) {
        m_text->release();
    }
}

std::vector<std::uint8_t> AlertPanelView::rasterise(const AlertPanel& panel, int& width, int& height) {
    const sg::SGRect& frame = panel.frame();
    const float scale = panel.textScale();
    width = std::max(0, static_cast<int>(std::ceil(frame.size.width * scale)));
    height = std::max(0, static_cast<int>(std::ceil(frame.size.height * scale)));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    AlertFont& font = panel.font();
    font.setPixelSize(panel.fontPixelSize());
    for (const AlertPanel::PlacedText& placed : panel.texts()) {
        const std::uint8_t* colour = placed.role == AlertPanel::Role::kTitle ? kTitleColour : kTextColour;
        float pen = std::round((placed.baseline.x - frame.getMinX()) * scale);
        const int baseline = static_cast<int>(std::lround((frame.getMaxY() - placed.baseline.y) * scale));
        for (std::size_t at = 0; at < placed.text.size();) {
            const AlertFont::Glyph& glyph = font.glyph(AlertText::next(placed.text, at));
            const int left = static_cast<int>(std::lround(pen)) + glyph.left;
            const int top = baseline - glyph.top;
            for (int y = std::max(0, -top); y < glyph.height && top + y < height; ++y) {
                for (int x = std::max(0, -left); x < glyph.width && left + x < width; ++x) {
                    const std::uint8_t alpha = glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)];
                    std::uint8_t* pixel =
                        &pixels[(static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(left + x)) * 4];
                    if (alpha > pixel[3]) {
                        for (int c = 0; c < 3; ++c) {
                            pixel[c] = static_cast<std::uint8_t>((colour[c] * alpha + 127) / 255);
                        }
                        pixel[3] = alpha;
                    }
                }
            }
            pen += glyph.advance;
        }
    }
    return pixels;
}

void AlertPanelView::makeText(const AlertPanel& panel) {
    if (m_text) {
        m_text->release();
        m_text = nullptr;
    }
    m_layoutId = panel.layoutId();
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = rasterise(panel, width, height);
    if (width == 0 || height == 0) {
        return;
    }
    auto* texture = new sg::SGTexture2D();
    texture->initWithData(pixels.data(), sg::kTexturePixelFormatRGBA8888, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height),
                          sg::SGSize(static_cast<float>(width), static_cast<float>(height)));
    m_text = sg::SGSprite::createWithTexture(texture);
    texture->release();
    if (!m_text) {
        return;
    }
    m_text->retain();
    m_text->setAnchorPoint(sg::SGPoint(0.0f, 0.0f));
    m_text->setBlendFunc(sg::sgBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    m_text->setScale(sg::SGDirector::sharedDirector()->getContentScaleFactor() / panel.textScale());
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

    if (panel.layoutId() != m_layoutId) {
        makeText(panel);
    }
    if (m_text) {
        const sg::SGRect& frame = panel.frame();
        const float textHeight = m_text->getContentSize().height * m_text->getScaleY();
        sg::SGPoint at(frame.getMinX(), frame.getMaxY() - textHeight);
        const sg::SGEGLView* view = sg::SGDirector::sharedDirector()->getOpenGLView();
        if (view && view->getScaleX() == panel.textScale() && view->getScaleY() == panel.textScale()) {
            at.x = onWholePixel(at.x, view->getScaleX(), view->getViewPortRect().origin.x);
            at.y = onWholePixel(at.y, view->getScaleY(), view->getViewPortRect().origin.y);
        }
        m_text->setPosition(at);
        m_text->visit();
    }

    sg::flushMergedQuads();
    sg::matrixStackPop();
}

} // namespace kx
