#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPTexturedStrip.h"

class KXModelObjectTrail;

namespace sg {
class SGTexture2D;
} // namespace sg

// A ribbon the object leaves behind: up to 40 spine points in world-layer coordinates, head first,
// laid about one step ("Length" / 40) apart as the head moves, each drifting and swaying after it is
// laid. A "Length" of 0 or less lays no points between head and tail. The texture (retained) is the
// first sprite of "Texture", else "/fx/trailMap.png" under the data path. No body. Main thread only.
class KXPObjectAssetTrail : public KXPObjectAsset {
public:
    static constexpr int kMaxPoints = 40;
    // Most points inserted by one update's catch-up.
    static constexpr int kMaxSteps = 32;

    explicit KXPObjectAssetTrail(const std::shared_ptr<KXBaseModelObject>& model);
    ~KXPObjectAssetTrail() override;

    // Autoreleased.
    static KXPObjectAssetTrail* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Registers the maker of trail models with the asset factory.
    static void registerAssetClass();

    // The base step, then (with a world layer) new points, drift, the head and the parent's state.
    void update(float dt) override;
    // One triangle strip of 2 x pointCount - 2 vertices; nothing in state 4 or 5, without a texture or
    // with fewer than 2 points.
    void draw() override;
    // (-50, -50, 100, 100) moved by the world-layer position.
    sg::SGRect boundingBox() override;
    // Every point collapses onto the world-layer position; no body.
    void createPhysicsBody(b2World* world, bool mayOmit) override;

    // Fills the strip for the current points (empty with fewer than 2); draw does this first.
    void buildStrip();
    // Two floats per vertex (left then right of each spine point).
    const std::vector<float>& stripVertices() const { return m_vertices; }
    const std::vector<float>& stripTexCoords() const { return m_texCoords; }

    int pointCount() const { return m_pointCount; }
    const sg::SGPoint& point(int index) const { return m_points[static_cast<std::size_t>(index)]; }
    float offset(int index) const { return m_offsets[static_cast<std::size_t>(index)]; }
    float time() const { return m_time; }
    float phase() const { return m_phase; }
    void setPhase(float phase) { m_phase = phase; }
    sg::SGTexture2D* texture() const { return m_strip.texture(); }
    // "Opacity" (state 0, time 0) x the opacity factor: every component of "u_color".
    float drawAlpha() const;

private:
    const KXModelObjectTrail* trail() const;
    // Length / 40, or 0 when that is not a positive finite step.
    float step() const;

    std::array<sg::SGPoint, kMaxPoints> m_points{};
    std::array<float, kMaxPoints> m_offsets{};
    int m_pointCount = 0;
    float m_time = 0.0f;
    float m_phase = 0.0f;
    KXPTexturedStrip m_strip;
    std::vector<float> m_vertices;
    std::vector<float> m_texCoords;
};
