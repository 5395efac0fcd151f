/*
 * Works out where the alert panel's frame, buttons and texts go, and which answer a key or a press
 * gives. sizesFor chooses the scale, the width and the font's pixel size; layOut then wraps the
 * message, sets the frame's height by its lines and places every text. Positions are in design
 * units, and text is measured in texture pixels, which are design units times m_textScale.
 * prepareFont runs the same sizing ahead of time, so that the glyphs drawn early have the size
 * layOut will ask for.
 */
#include "app/AlertPanel.h"

#include <algorithm>
#include <cmath>

#include "app/AlertFont.h"
#include "app/AlertText.h"
#include "app/KeyMap.h"
#include "engine/director/SGConfiguration.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"

namespace kx {

namespace {

// Sizes in design units at scale 1.
constexpr float kMargin = 20.0f;
constexpr float kMaxWidth = 760.0f;
constexpr float kPadding = 24.0f;
constexpr float kGap = 20.0f;
constexpr float kButtonWidth = 200.0f;
constexpr float kButtonHeight = 60.0f;
constexpr float kButtonInset = 8.0f;
constexpr float kLineHeight = 30.0f;
constexpr float kFontSize = 20.0f;
// The shorter visible side at which the scale is 1.
constexpr float kReferenceSide = 640.0f;
// The panel of one line of message with the title and the buttons.
constexpr float kSmallestWidth = 2.0f * kButtonWidth + kGap + 2.0f * kPadding;
// All but the message's lines: 48 of padding, 30 for the title, 40 for two gaps and 60 for the
// buttons make 178.
constexpr float kFixedHeight = 2.0f * kPadding + kLineHeight + 2.0f * kGap + kButtonHeight;
constexpr float kSmallestHeight = kFixedHeight + kLineHeight;
// Text below this many pixels is hard to read.
constexpr float kMinFontPixels = 12.0f;

// Shared by all panels, so two layouts do not get the same id; the first is 1, as 0 means not laid
// out.
std::uint64_t s_layouts = 0;

} // namespace

AlertPanel::AlertPanel(const std::string& title, const std::string& message, const std::string& cancelButton,
                       const std::string& otherButton, AlertFont* font)
    : m_title(title),
      m_message(message),
      m_cancelButton(cancelButton),
      m_otherButton(otherButton),
      m_font(font ? font : &AlertFont::shared()) {
    const int driverLimit = sg::SGConfiguration::sharedConfiguration()->getMaxTextureSize();
    m_textureLimit = driverLimit > 0 ? driverLimit : kFallbackTextureLimit;
}

void AlertPanel::setTextureLimit(int pixels) {
    m_textureLimit = std::max(pixels, 1);
    // Makes the next layOut run even for an unchanged view.
    m_layoutId = 0;
}

float AlertPanel::lineHeight() const {
    return kLineHeight * m_scale;
}

AlertPanel::Sizes AlertPanel::sizesFor(const sg::SGSize& visibleSize, float pixelScale, int textureLimit) {
    Sizes sizes;
    // The scale of the shorter side, raised for readable text, lowered again to keep the smallest
    // panel inside.
    const float side = std::min(visibleSize.width, visibleSize.height);
    // A view of 1280 x 720 gives 720 / 640 = 1.125; an empty one gives 1.
    float s = side > 0.0f ? std::clamp(side / kReferenceSide, 0.25f, 4.0f) : 1.0f;
    // At one pixel a unit this raises the scale to at least 0.6. The fit below comes after it and
    // wins: a view 254 wide gets 254 / 508 = 0.5, so a 10 pixel font.
    s = std::max(s, kMinFontPixels / (kFontSize * pixelScale));
    if (visibleSize.width > 0.0f && visibleSize.height > 0.0f) {
        s = std::min(s, std::min(visibleSize.width / (kSmallestWidth + 2.0f * kMargin),
                                 visibleSize.height / (kSmallestHeight + 2.0f * kMargin)));
    }
    sizes.scale = s;
    // The outer max is for a view without width, where the fit was skipped and the inner value is
    // negative.
    sizes.width = std::max(std::min(visibleSize.width - 2.0f * kMargin * s, kMaxWidth * s), kSmallestWidth * s);
    // The texture holds the panel's own frame: at the view's pixels unless even the smallest panel
    // would not fit the driver's limit.
    const float limit = static_cast<float>(textureLimit);
    // At scale 1.125 the panel is 855 wide, so a limit of 512 lowers a text scale of 1 to about
    // 0.6 and the font from 23 pixels to 13.
    sizes.textScale = std::min({pixelScale, limit / sizes.width, limit / (kSmallestHeight * s)});
    sizes.fontPixels = std::max(1, static_cast<int>(std::lround(kFontSize * s * sizes.textScale)));
    return sizes;
}

void AlertPanel::prepareFont() {
    const sg::SGDirector* director = sg::SGDirector::sharedDirector();
    const sg::SGEGLView* view = director->getOpenGLView();
    // Falls back to 1 with no view or no scale yet, as layOut does for a scale it cannot use.
    const float pixelScale = view && view->getScaleX() > 0.0f ? view->getScaleX() : 1.0f;
    const int driverLimit = sg::SGConfiguration::sharedConfiguration()->getMaxTextureSize();
    const Sizes sizes =
        sizesFor(director->getVisibleSize(), pixelScale, driverLimit > 0 ? driverLimit : kFallbackTextureLimit);
    AlertFont::shared().prepare(sizes.fontPixels);
}

bool AlertPanel::layOut(const sg::SGPoint& visibleOrigin, const sg::SGSize& visibleSize, float pixelScale) {
    // Written as a negated comparison so that NaN is caught too.
    if (!(pixelScale > 0.0f) || !std::isfinite(pixelScale)) {
        pixelScale = 1.0f;
    }
    // Exact comparison is enough, as these are the values stored by the last layout. False tells
    // the caller that nothing moved.
    if (m_layoutId != 0 && visibleOrigin.x == m_visible.origin.x && visibleOrigin.y == m_visible.origin.y &&
        visibleSize.width == m_visible.size.width && visibleSize.height == m_visible.size.height &&
        pixelScale == m_pixelScale) {
        return false;
    }
    m_layoutId = ++s_layouts;
    m_visible = sg::SGRect(visibleOrigin.x, visibleOrigin.y, visibleSize.width, visibleSize.height);
    m_pixelScale = pixelScale;

    const Sizes sizes = sizesFor(visibleSize, pixelScale, m_textureLimit);
    const float s = sizes.scale;
    m_scale = s;
    const float width = sizes.width;
    const float limit = static_cast<float>(m_textureLimit);
    m_textScale = sizes.textScale;
    const float ts = m_textScale;
    m_fontPixels = sizes.fontPixels;
    AlertFont& font = *m_font;
    // Has to precede all measuring: the font may be shared and still at another size.
    font.setPixelSize(m_fontPixels);
    // Measuring goes through glyph, so it also draws and caches the characters.
    const AlertText::Advance advance = [&font](char32_t code) { return font.advance(code); };

    // As many lines as the rest of the visible height holds, and the texture's height: each line
    // takes at least one pixel.
    const float textWidth = (width - 2.0f * kPadding * s) * ts;
    // For 1280 x 720 at scale 1.125 the room is 720 - 45 - 200.25 = 474.75, which holds 14 lines
    // of 33.75.
    const float room = visibleSize.height - 2.0f * kMargin * s - kFixedHeight * s;
    const float roomPixels = std::min(room * ts, limit - kFixedHeight * s * ts);
    const float linePixels = std::max(1.0f, lineHeight() * ts);
    // At least one line, even where the room is negative.
    const auto fitting = static_cast<std::size_t>(std::max(1.0f, std::floor(roomPixels / linePixels)));
    AlertText::Wrapped wrapped = AlertText::wrap(m_message, textWidth, advance, fitting);
    m_lines = std::move(wrapped.lines);
    if (wrapped.cut) {
        m_lines.back() = AlertText::withEllipsis(m_lines.back(), textWidth, advance);
    }

    const float height = kFixedHeight * s + static_cast<float>(m_lines.size()) * lineHeight();
    const float centreX = visibleOrigin.x + visibleSize.width / 2.0f;
    const float centreY = visibleOrigin.y + visibleSize.height / 2.0f;
    m_frame = sg::SGRect(centreX - width / 2.0f, centreY - height / 2.0f, width, height);
    // y grows upwards: the buttons stand at the bottom edge and the title hangs from the top.
    const float buttonY = m_frame.getMinY() + kPadding * s;
    m_cancelRect = sg::SGRect(centreX - kGap * s / 2.0f - kButtonWidth * s, buttonY, kButtonWidth * s, kButtonHeight * s);
    m_otherRect = sg::SGRect(centreX + kGap * s / 2.0f, buttonY, kButtonWidth * s, kButtonHeight * s);

    // Each text centred in its row, its baseline where the font's ascent and descent sit centred in
    // the row's height.
    const float ascender = font.ascender();
    const float descender = font.descender();
    // With a row of 33.75 pixels, ascent 20 and descent 6, the baseline lies (33.75 - 26) / 2 + 6
    // = 9.875 pixels above the row's bottom; dividing by ts turns that into design units.
    const float baseline = ((lineHeight() * ts - ascender - descender) / 2.0f + descender) / ts;
    m_texts.clear();
    auto place = [&](const std::string& text, float left, float rowWidth, float bottom, Role role) {
        PlacedText placed;
        // Fitted in pixels, then centred in design units by the width of the text as fitted, not
        // as given.
        placed.text = AlertText::fit(text, rowWidth * ts, advance);
        placed.pixelWidth = AlertText::width(placed.text, advance);
        placed.baseline = sg::SGPoint(left + (rowWidth - placed.pixelWidth / ts) / 2.0f, bottom + baseline);
        placed.role = role;
        m_texts.push_back(std::move(placed));
    };
    const float inner = width - 2.0f * kPadding * s;
    const float titleBottom = m_frame.getMaxY() - kPadding * s - lineHeight();
    place(m_title, m_frame.getMinX() + kPadding * s, inner, titleBottom, Role::kTitle);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        place(m_lines[i], m_frame.getMinX() + kPadding * s, inner,
              titleBottom - kGap * s - static_cast<float>(i + 1) * lineHeight(), Role::kText);
    }
    const float buttonTextBottom = buttonY + (kButtonHeight * s - lineHeight()) / 2.0f;
    // The inset on both sides keeps a long label off the button's edges.
    const float buttonText = (kButtonWidth - 2.0f * kButtonInset) * s;
    place(m_cancelButton, m_cancelRect.getMinX() + kButtonInset * s, buttonText, buttonTextBottom, Role::kText);
    place(m_otherButton, m_otherRect.getMinX() + kButtonInset * s, buttonText, buttonTextBottom, Role::kText);
    return true;
}

int AlertPanel::answerForKey(int keyCode) {
    if (keyCode == KeyMap::kPadCentre || keyCode == KeyMap::kButtonA) {
        return kOther;
    }
    if (keyCode == KeyMap::kBack || keyCode == KeyMap::kButtonB) {
        return kCancel;
    }
    return kNoAnswer;
}

int AlertPanel::answerForPress(const sg::SGPoint& point) const {
    if (m_otherRect.containsPoint(point)) {
        return kOther;
    }
    if (m_cancelRect.containsPoint(point)) {
        return kCancel;
    }
    // A press beside the buttons, on the panel or outside it, does not answer the dialog.
    return kNoAnswer;
}

} // namespace kx
