#pragma once

#include <array>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "player/objects/KXPObjectAsset.h"

class KXBaseModelObjectLight;

namespace sg {
class SGGLProgram;
class SGTexture2D;
} // namespace sg

// A light: a triangle fan around its position, textured with "/fx/lightMap.png" and tinted with the
// model's colour. With "Cast Shadow" (and a device that loaded fast) the fan is clipped every update
// by the fixtures of nearby shadow-casting objects, found with box queries and ray casts in the world
// handed to createPhysicsBody (not owned; the light makes no body). The geometry lives in fixed
// arrays inside the object, sized for every vertex the shadow pass can add, so no write goes past
// them. A removed light (state 5) drops its model and neither updates nor draws. Main thread only.
class KXPObjectAssetLight : public KXPObjectAsset {
public:
    // Vertices the shadow pass may hold (the four corners included); a call that would go further
    // adds no more.
    static constexpr int kVertexCapacity = 1024;
    // The fan: the centre, two points per vertex and the closing copy.
    static constexpr int kFanCapacity = 2 * kVertexCapacity + 2;
    // Most vertices one update can produce: the corners and 80 fixtures of 8 vertices.
    static constexpr int kMaxUpdateVertices = 4 + 80 * b2_maxPolygonVertices;

    explicit KXPObjectAssetLight(const std::shared_ptr<KXBaseModelObject>& model);
    ~KXPObjectAssetLight() override;

    // Autoreleased.
    static KXPObjectAssetLight* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Registers the maker of light models with the asset factory.
    static void registerAssetClass();

    // The base step, then the fan for this frame (none without a world or while hidden). A ray that
    // passes a vertex with no push (a corner of the square) adds one point, not two on one ray.
    void update(float dt) override;
    // The fan, sorted by angle and closed, under the light's colour; nothing with fewer than 2 points.
    void draw() override;
    // Stores the state only; 5 drops the model.
    void setState(int state) override;
    // The square of side 2 x Radius x 20 points around the world-layer position; zero without a model.
    sg::SGRect boundingBox() override;
    // Keeps the world to query; no body.
    void createPhysicsBody(b2World* world, bool mayOmit) override;

    // Adds the shadow vertices of the fixtures, in list order; nothing when more than 1018 are held
    // on entry, and never more than kVertexCapacity in all.
    void addShadowVertices(const std::vector<b2Fixture*>& fixtures);
    // Sorts the fan points by angle (largest first), closes the fan and fills the texture coordinates;
    // draw does this before drawing.
    void prepareFan();

    int fanCount() const { return m_fanCount; }
    int vertexCount() const { return m_vertexCount; }
    const sg::SGPoint& fanPoint(int index) const { return m_fanPoints[static_cast<std::size_t>(index)]; }
    const b2Vec2& shadowVertex(int index) const { return m_shadowVertices[static_cast<std::size_t>(index)]; }
    const b2Vec2& vertexOffset(int index) const { return m_vertexOffsets[static_cast<std::size_t>(index)]; }
    // Texture coordinates, two floats per fan point.
    const float* fanTexCoords() const { return m_fanTexCoords.data(); }
    b2World* world() const { return m_world; }
    // The position in metres found by the last update.
    const b2Vec2& lightPosition() const { return m_position; }
    // The "u_color" value of the next draw: the colour premultiplied by its alpha, times the opacity
    // factor.
    std::array<float, 4> drawColor() const;

private:
    const KXBaseModelObjectLight* light() const;
    float radius() const;
    void addFanPoint(const b2Vec2& metres);
    void addVertex(const b2Vec2& vertex, const b2Vec2& offset);

    sg::SGGLProgram* m_program = nullptr;
    int m_colorLocation = -1;
    b2World* m_world = nullptr;
    std::array<sg::SGPoint, kFanCapacity> m_fanPoints{};
    std::array<float, 2 * kFanCapacity> m_fanTexCoords{};
    std::array<b2Vec2, kVertexCapacity> m_shadowVertices{};
    std::array<b2Vec2, kVertexCapacity> m_vertexOffsets{};
    int m_vertexCount = 0;
    sg::SGTexture2D* m_lightMap = nullptr;
    int m_fanCount = 0;
    b2Vec2 m_boxLower{0.0f, 0.0f};
    b2Vec2 m_boxUpper{0.0f, 0.0f};
    b2Vec2 m_position{0.0f, 0.0f};
};
