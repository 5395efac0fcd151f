#pragma once

#include <string>
#include <vector>

#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/math/SGSize.h"

namespace kx {

// One alert as the panel the shell draws over the game: its texts, its layout in design units (y up)
// inside the visible part of the design space, and the answers that keys and presses give. The
// panel is centred; the title sits on top, the message below it wrapped at spaces to the panel's
// width (a word longer than a line is cut), the buttons side by side at the bottom, the cancel
// button on the left. Text outside printable ASCII shows as '?' (one per character of UTF-8 text);
// a line break in the message starts a new line; lines beyond what the visible height holds are
// dropped, the last one kept ending in "...".
class AlertPanel {
public:
    static constexpr int kNoAnswer = -1;
    static constexpr int kCancel = 0;
    static constexpr int kOther = 1;

    AlertPanel(const std::string& title, const std::string& message, const std::string& cancelButton,
               const std::string& otherButton);

    // Lays the panel out in the visible rectangle; sizes scale with its shorter side (640 units: 1).
    void layOut(const sg::SGPoint& visibleOrigin, const sg::SGSize& visibleSize);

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

    // Geometry of the last layout.
    const sg::SGRect& visible() const { return m_visible; }
    const sg::SGRect& frame() const { return m_frame; }
    const sg::SGRect& cancelRect() const { return m_cancelRect; }
    const sg::SGRect& otherRect() const { return m_otherRect; }
    // Size of one character cell (the glyph grid's cell times the scale).
    float scale() const { return m_scale; }
    float characterWidth() const;
    float lineHeight() const;
    // Bottom-left corner of a text of the given length centred in the row [left, left + width] with
    // its bottom at y.
    sg::SGPoint centredText(std::size_t length, float left, float width, float bottom) const;
    // Bottom of the title's row and of the message's line i.
    float titleBottom() const;
    float lineBottom(std::size_t index) const;

    // The text as the glyph grid can show it.
    static std::string printable(const std::string& text);
    // The text's lines wrapped to at most width characters (at least one character).
    static std::vector<std::string> wrap(const std::string& text, std::size_t width);

private:
    std::string m_title;
    std::string m_message;
    std::string m_cancelButton;
    std::string m_otherButton;
    std::vector<std::string> m_lines;
    sg::SGRect m_visible;
    sg::SGRect m_frame;
    sg::SGRect m_cancelRect;
    sg::SGRect m_otherRect;
    float m_scale = 1.0f;
};

} // namespace kx
