#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"

namespace sg {
class SGSprite;
} // namespace sg

namespace kx {

class AlertPanel;

// Draws an alert panel over the frame the director has just drawn: the visible area dimmed, the
// panel with its border, the two buttons and the texts. The texts are drawn into one texture over
// the panel, at the panel's text scale, each time the panel is laid out anew, and kept until then;
// each text shows as a sprite of its own part of it (the lines of a very long message as one),
// placed on whole pixels of the view. Main
// thread only, with the GL context current.
class AlertPanelView {
public:
    AlertPanelView() = default;
    ~AlertPanelView();
    AlertPanelView(const AlertPanelView&) = delete;
    AlertPanelView& operator=(const AlertPanelView&) = delete;

    // Draws nothing while the director has no design area (no view, or a view of no size).
    void draw(const AlertPanel& panel);

    // The panel's texts in the colours they are drawn in, over the panel's frame at its text scale:
    // RGBA bytes, premultiplied alpha, rows from the top; width and height are set to the size in
    // pixels (0 when the frame is empty). boxes, when given, receives the pixels each text covers
    // (origin top left), one per text of the panel, empty for a text that covers none.
    static std::vector<std::uint8_t> rasterise(const AlertPanel& panel, int& width, int& height,
                                               std::vector<sg::SGRect>* boxes = nullptr);

private:
    struct Text {
        sg::SGSprite* sprite;
        // Its bottom-left corner from the panel's top-left corner, in design units.
        sg::SGPoint offset;
    };

    void makeText(const AlertPanel& panel);
    void releaseText();

    std::vector<Text> m_texts;
    // The layout the text was drawn for.
    std::uint64_t m_layoutId = 0;
};

} // namespace kx
