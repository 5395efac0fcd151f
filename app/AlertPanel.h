#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/math/SGSize.h"

namespace kx {

class AlertFont;

// One alert as the panel the shell draws over the game: its texts, its layout in design units (y up)
// inside the visible part of the design space, and the answers that keys and presses give. The
// panel is centred; the title sits on top, the message below it wrapped at spaces to the panel's
// width (a word longer than a line is broken between characters), the buttons side by side at the
// bottom, the cancel button on the left. The texts are UTF-8, measured with the alert font at the
// size they are drawn in pixels; a line break in the message starts a new line; a message longer
// than the visible height holds is cut to the lines that fit, the last one ending in "…"; a title or
// button text wider than its place is cut the same way.
class AlertPanel {
public:
    static constexpr int kNoAnswer = -1;
    static constexpr int kCancel = 0;
    static constexpr int kOther = 1;

    // The colour a text is drawn in: the title's or the others'.
    enum class Role { kTitle, kText };
    // One line of text as placed: its UTF-8 characters, the left end of its baseline in design units
    // and its width in pixels.
    struct PlacedText {
        std::string text;
        sg::SGPoint baseline;
        float pixelWidth = 0.0f;
        Role role = Role::kText;
    };

    // font: the font the texts are measured with; the process's alert font when null.
    AlertPanel(const std::string& title, const std::string& message, const std::string& cancelButton,
               const std::string& otherButton, AlertFont* font = nullptr);

    // Lays the panel out in the visible rectangle of a view showing pixelScale pixels per design
    // unit; sizes scale with the rectangle's shorter side (640 units: 1) but never make the text
    // smaller than 12 pixels while the smallest panel fits. With the same rectangle and scale as the
    // last layout nothing happens. True when it laid the panel out anew.
    bool layOut(const sg::SGPoint& visibleOrigin, const sg::SGSize& visibleSize, float pixelScale = 1.0f);

    // The answer of a key going down, by the keypad's key code: the pad centre (Return, the keypad's
    // Enter, Space) and a controller's A are the other button ("OK"), back (Escape, Backspace) and
    // a controller's B the cancel button; any other key none.
    static int answerForKey(int keyCode);
    // The answer of a press at a point in design units: the button under it, edges included; none
    // elsewhere, on the panel or off it.
    int answerForPress(const sg::SGPoint& point) const;

    const std::string& title() const { return m_title; }
    const std::string& cancelButton() const { return m_cancelButton; }
    const std::string& otherButton() const { return m_otherButton; }
    // The message's lines after the last layout.
    const std::vector<std::string>& lines() const { return m_lines; }
    // Every text of the last layout: the title, the message's lines and the two buttons' texts.
    const std::vector<PlacedText>& texts() const { return m_texts; }

    // Geometry of the last layout.
    const sg::SGRect& visible() const { return m_visible; }
    const sg::SGRect& frame() const { return m_frame; }
    const sg::SGRect& cancelRect() const { return m_cancelRect; }
    const sg::SGRect& otherRect() const { return m_otherRect; }
    float scale() const { return m_scale; }
    float lineHeight() const;
    // Pixels per design unit the texts are drawn at: the view's, lowered only when the smallest
    // panel would not stay within textureLimit() pixels a side. The message's lines are cut to that
    // limit too.
    float textScale() const { return m_textScale; }
    // The largest texture side the panel's texts are drawn into: the driver's, from the engine's
    // configuration (kFallbackTextureLimit before the driver is asked). A new limit lays out anew.
    int textureLimit() const { return m_textureLimit; }
    void setTextureLimit(int pixels);
    int fontPixelSize() const { return m_fontPixels; }
    // The font the texts are measured and drawn with.
    AlertFont& font() const { return *m_font; }
    // A number no other layout of any panel has; 0 before the first.
    std::uint64_t layoutId() const { return m_layoutId; }

    static constexpr int kFallbackTextureLimit = 4096;

    // Has the process's alert font find its fonts and draw its ASCII at the size a panel has in the
    // director's view, off the main thread: once the view is set up, while the game loads.
    static void prepareFont();

private:
    // The scale of the sizes, the panel's width in design units, the text scale and the font size
    // for a view.
    struct Sizes {
        float scale = 1.0f;
        float width = 0.0f;
        float textScale = 1.0f;
        int fontPixels = 1;
    };
    static Sizes sizesFor(const sg::SGSize& visibleSize, float pixelScale, int textureLimit);

    std::string m_title;
    std::string m_message;
    std::string m_cancelButton;
    std::string m_otherButton;
    AlertFont* m_font;
    std::vector<std::string> m_lines;
    std::vector<PlacedText> m_texts;
    sg::SGRect m_visible;
    sg::SGRect m_frame;
    sg::SGRect m_cancelRect;
    sg::SGRect m_otherRect;
    float m_scale = 1.0f;
    float m_pixelScale = 0.0f;
    float m_textScale = 1.0f;
    int m_fontPixels = 0;
    int m_textureLimit = kFallbackTextureLimit;
    std::uint64_t m_layoutId = 0;
};

} // namespace kx
