#pragma once

#include <array>
#include <memory>

#include "engine/math/SGRect.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPTexturedStrip.h"

class KXModelObjectFlag;

namespace sg {
class SGTexture2D;
} // namespace sg

// A flag fixed at its node's origin: a textured strip of 20 columns whose sideways wave, from
// gradientNoise, grows from the pole to the free end and drifts with time at the model's "Speed".
// The texture (retained) is the first sprite of "Texture", else "/fx/flagMap.png" under the data path.
// The strip is drawn in the node's own space. Main thread only.
class KXPObjectAssetFlag : public KXPObjectAsset {
public:
    static constexpr int kColumns = 20;
    static constexpr int kVertices = 2 * kColumns;

    explicit KXPObjectAssetFlag(const std::shared_ptr<KXBaseModelObject>& model);
    ~KXPObjectAssetFlag() override;

    // Autoreleased.
    static KXPObjectAssetFlag* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Registers the maker of flag models with the asset factory.
    static void registerAssetClass();

    // The asset step, then the wave's phase moves on.
    void update(float dt) override;
    // One triangle strip of 40 vertices; nothing without a texture or program.
    void draw() override;
    // (-50, -50, 100, 100) moved by the world-layer position.
    sg::SGRect boundingBox() override;

    // Fills the strip's vertices and texture coordinates for the current phase; draw does this first.
    void buildStrip();
    // Two floats per vertex, column by column (upper then lower vertex).
    const std::array<float, 2 * kVertices>& stripVertices() const { return m_vertices; }
    const std::array<float, 2 * kVertices>& stripTexCoords() const { return m_texCoords; }
    float phase() const { return m_phase; }
    void setPhase(float phase) { m_phase = phase; }
    sg::SGTexture2D* texture() const { return m_strip.texture(); }
    // "Opacity" (state 0, time 0) x the opacity factor: every component of "u_color".
    float drawAlpha() const;

private:
    const KXModelObjectFlag* flag() const;

    KXPTexturedStrip m_strip;
    float m_phase = 0.0f;
    std::array<float, 2 * kVertices> m_vertices{};
    std::array<float, 2 * kVertices> m_texCoords{};
};
