#pragma once

#include <cstddef>
#include <vector>

namespace sg {
class SGLabelAtlas;
class SGTexture2D;
} // namespace sg

namespace kx {

class AlertPanel;

// Draws an alert panel over the frame the director has just drawn: the visible area dimmed, the
// panel with its border, the two buttons and the texts as atlas labels of the run-time glyph grid
// (AlertGlyphs). The glyph texture and labels are made at the first draw and kept (the texture is
// sampled without smoothing, so scaled glyphs stay sharp); without them only the shapes are drawn.
// Main thread only, with the GL context current.
class AlertPanelView {
public:
    AlertPanelView() = default;
    ~AlertPanelView();
    AlertPanelView(const AlertPanelView&) = delete;
    AlertPanelView& operator=(const AlertPanelView&) = delete;

    void draw(const AlertPanel& panel);

private:
    // The index-th label, made when missing; null without the glyph texture.
    sg::SGLabelAtlas* label(std::size_t index);

    sg::SGTexture2D* m_texture = nullptr;
    bool m_textureTried = false;
    std::vector<sg::SGLabelAtlas*> m_labels;
};

} // namespace kx
