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
// Up to this many lines of a message are a sprite each: less to fill than one over them all.
constexpr std::size_t kLinesApart = 64;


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

// The pixels from (minX, minY) to (maxX, maxY), both included, inside width x height.
sg::SGRect pixelBox(int minX, int minY, int maxX, int maxY, int width, int height) {
    minX = std::max(minX, 0);
    minY = std::max(minY, 0);
    maxX = std::min(maxX, width - 1);
    maxY = std::min(maxY, height - 1);
    return sg::SGRect(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX + 1),
                      static_cast<float>(maxY - minY + 1));
}

} // namespace

AlertPanelView::~AlertPanelView() {
    releaseText();
}

void AlertPanelView::releaseText() {
    for (Text& text : m_texts) {
        text.sprite->release();
    }
    m_texts.clear();
}

std::vector<std::uint8_t> AlertPanelView::rasterise(const AlertPanel& panel, int& width, int& height,
                                                    std::vector<sg::SGRect>* boxes) {
    const sg::SGRect& frame = panel.frame();
    const float scale = panel.textScale();
    width = std::max(0, static_cast<int>(std::ceil(frame.size.width * scale)));
    height = std::max(0, static_cast<int>(std::ceil(frame.size.height * scale)));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    AlertFont& font = panel.font();
    font.setPixelSize(panel.fontPixelSize());
    if (boxes) {
        boxes->clear();
    }
    for (const AlertPanel::PlacedText& placed : panel.texts()) {
        int minX = width;
        int minY = height;
        int maxX = -1;
        int maxY = -1;
        const std::uint8_t* colour = placed.role == AlertPanel::Role::kTitle ? kTitleColour : kTextColour;
        float pen = std::round((placed.baseline.x - frame.getMinX()) * scale);
        const int baseline = static_cast<int>(std::lround((frame.getMaxY() - placed.baseline.y) * scale));
        for (std::size_t at = 0; at < placed.text.size();) {
            const AlertFont::Glyph& glyph = font.glyph(AlertText::next(placed.text, at));
            const int left = static_cast<int>(std::lround(pen)) + glyph.left;
            const int top = baseline - glyph.top;
            if (glyph.width > 0 && glyph.height > 0) {
                minX = std::min(minX, left);
                minY = std::min(minY, top);
                maxX = std::max(maxX, left + glyph.width - 1);
                maxY = std::max(maxY, top + glyph.height - 1);
            }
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
        if (boxes) {
            // A pixel of margin: smoothing at the box's edges keeps the glyphs' faint outer pixels.
            const bool drawn = maxX >= minX && maxY >= minY;
            boxes->push_back(drawn ? pixelBox(minX - 1, minY - 1, maxX + 1, maxY + 1, width, height) : sg::SGRect());
        }
    }
    return pixels;
}

void AlertPanelView::makeText(const AlertPanel& panel) {
    releaseText();
    m_layoutId = panel.layoutId();
    int width = 0;
    int height = 0;
    std::vector<sg::SGRect> boxes;
    const std::vector<std::uint8_t> pixels = rasterise(panel, width, height, &boxes);
    if (width == 0 || height == 0) {
        return;
    }
    auto* texture = new sg::SGTexture2D();
    texture->initWithData(pixels.data(), sg::kTexturePixelFormatRGBA8888, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height),
                          sg::SGSize(static_cast<float>(width), static_cast<float>(height)));
    // Only the texts' own pixels are drawn, not the panel's whole rectangle.
    const float contentScale = sg::SGDirector::sharedDirector()->getContentScaleFactor();
    const float scale = panel.textScale();
    // Past kLinesApart lines the message's lines (between the title and the two buttons) are one
    // sprite: a frame costs no more however many lines a very tall view holds.
    if (boxes.size() > kLinesApart + 3) {
        sg::SGRect lines;
        for (std::size_t i = 1; i + 2 < boxes.size(); ++i) {
            if (boxes[i].size.width > 0.0f && boxes[i].size.height > 0.0f) {
                lines = lines.size.width > 0.0f ? lines.unionWithRect(boxes[i]) : boxes[i];
            }
        }
        boxes.erase(boxes.begin() + 1, boxes.end() - 2);
        boxes.insert(boxes.begin() + 1, lines);
    }
    for (const sg::SGRect& box : boxes) {
        if (box.size.width <= 0.0f || box.size.height <= 0.0f) {
            continue;
        }
        sg::SGSprite* sprite = sg::SGSprite::createWithTexture(
            texture, sg::SGRect(box.origin.x / contentScale, box.origin.y / contentScale,
                                box.size.width / contentScale, box.size.height / contentScale));
        if (!sprite) {
            continue;
        }
        sprite->retain();
        sprite->setAnchorPoint(sg::SGPoint(0.0f, 0.0f));
        sprite->setBlendFunc(sg::sgBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
        sprite->setScale(contentScale / scale);
        m_texts.push_back(Text{sprite, sg::SGPoint(box.origin.x / scale, -(box.origin.y + box.size.height) / scale)});
    }
    texture->release();
}

void AlertPanelView::draw(const AlertPanel& panel) {
    // The scene's last merged sprites go first, under the panel.
    sg::flushMergedQuads();
    // The panel is drawn in design units under a flat projection of the design area onto the view,
    // not the director's camera: that camera's perspective enlarges the plane of the design a little
    // about the view's centre, which would set the texts a fraction of a pixel off the view's pixels.
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    const sg::SGSize win = director->getWinSize();
    // A director with no design area yet (no view, or a view of no size) has nothing to project
    // onto: the panel shows from the first frame that has one.
    if (!(win.width > 0.0f && win.height > 0.0f)) {
        return;
    }
    const sg::SGPoint origin = director->getDesignOriginOffset();
    const float clipScale = sg::matrixStackClipScale();
    sg::matrixStackSetClipScale(1.0f);
    sg::matrixStackSelect(sg::MatrixModeProjection);
    sg::matrixStackPush();
    sg::matrixStackLoadIdentity();
    sg::Mat4 flat;
    sg::Mat4::orthographic(&flat, 0.0f, win.width, 0.0f, win.height, -1024.0f, 1024.0f);
    sg::matrixStackMultiply(&flat);
    sg::Mat4 shift;
    sg::Mat4::translation(&shift, origin.x, origin.y, 0.0f);
    sg::matrixStackMultiply(&shift);
    sg::matrixStackSelect(sg::MatrixModeModelview);
    sg::matrixStackPush();
    sg::matrixStackLoadIdentity();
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
    // The texts' pixels fall on the view's when the panel's top-left corner does.
    sg::SGPoint corner(panel.frame().getMinX(), panel.frame().getMaxY());
    const sg::SGEGLView* view = director->getOpenGLView();
    if (view && view->getScaleX() == panel.textScale() && view->getScaleY() == panel.textScale()) {
        const sg::SGPoint viewOrigin = view->getViewPortRect().origin;
        corner.x = onWholePixel(corner.x, view->getScaleX(), viewOrigin.x + origin.x * view->getScaleX());
        corner.y = onWholePixel(corner.y, view->getScaleY(), viewOrigin.y + origin.y * view->getScaleY());
    }
    for (const Text& text : m_texts) {
        text.sprite->setPosition(sg::SGPoint(corner.x + text.offset.x, corner.y + text.offset.y));
        text.sprite->visit();
    }

    sg::flushMergedQuads();
    sg::matrixStackPop();
    sg::matrixStackSelect(sg::MatrixModeProjection);
    sg::matrixStackPop();
    sg::matrixStackSelect(sg::MatrixModeModelview);
    sg::matrixStackSetClipScale(clipScale);
}

} // namespace kx
