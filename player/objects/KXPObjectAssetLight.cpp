/*
 * Works out the area a light reaches and draws it as one textured triangle fan. update gathers
 * vertices around the light (the corners of its square, then corners and tangent points of the
 * shadow casters), sends a ray towards each when shadows are on, and turns the results into fan
 * points. draw has prepareFan sort and close the fan, then submits it. Vertices are in metres and
 * fan points in points, both relative to the light. The fan count carries the result between the
 * two steps: below 2 there is nothing to draw.
 */
#include "player/objects/KXPObjectAssetLight.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "description/models/objects/KXBaseModelObjectLight.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/store/KXModelController.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/gl/BuiltinShaderKey.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/math/SGAffineTransform.h"
#include "engine/platform/SGGLContext.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureCache.h"
#include "player/objects/KXLightFixturesQueryCallback.h"
#include "player/objects/KXLightFixturesRaycastCallback.h"
#include "player/objects/KXPEffectPosition.h"
#include "player/progress/KXPSettingsController.h"

namespace {

// Metres by which a shadow vertex is moved off its caster, so that the ray sent towards it passes
// beside the edge instead of ending on it.
constexpr float kPush = 0.005f;

// A vector too short to have a direction comes back unchanged, which avoids a division by zero;
// callers can therefore get a zero vector instead of a unit one.
b2Vec2 normalised(const b2Vec2& v)
{
    const float length = v.Length();
    if (length < FLT_EPSILON) {
        return v;
    }
    return b2Vec2(v.x / length, v.y / length);
}

// Column-major, as GL expects: the linear part goes into the first two columns and the translation
// into elements 12 and 13, while z stays as in the identity.
sg::Mat4 toMat4(const sg::SGAffineTransform& t)
{
    sg::Mat4 m;
    sg::Mat4::identity(&m);
    m.mat[0] = t.a;
    m.mat[1] = t.b;
    m.mat[4] = t.c;
    m.mat[5] = t.d;
    m.mat[12] = t.tx;
    m.mat[13] = t.ty;
    return m;
}

} // namespace

KXPObjectAssetLight::KXPObjectAssetLight(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypeVisualAsset);
    setCollisionKind(kNoCollision);
    setLinearMovement(true);
    // GL resources exist only with a context (geometry works without one).
    if (sg::SGGLContext::generation() != 0) {
        m_program = sg::SGShaderCache::sharedShaderCache()->programForKey(sg::BuiltinShaderKey::PositionTextureUColor);
        if (m_program) {
            m_colorLocation = m_program->getUniformLocation("u_color");
        }
        const std::string path = KXModelController::shared()->dataPath() + "/fx/lightMap.png";
        m_lightMap = sg::SGTextureCache::sharedTextureCache()->addImage(path.c_str());
        if (m_lightMap) {
            // The texture is held for the life of the light; the destructor gives back this one
            // reference.
            m_lightMap->retain();
        }
    }
    m_fanCount = 0;
}

KXPObjectAssetLight::~KXPObjectAssetLight()
{
    if (m_lightMap) {
        m_lightMap->release();
        m_lightMap = nullptr;
    }
}

KXPObjectAssetLight* KXPObjectAssetLight::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* light = new KXPObjectAssetLight(model);
    light->autorelease();
    return light;
}

void KXPObjectAssetLight::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectLight::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

// Null once setState has dropped the model, and also for a model of another type, so radius and
// drawColor test the result.
const KXBaseModelObjectLight* KXPObjectAssetLight::light() const
{
    return dynamic_cast<const KXBaseModelObjectLight*>(m_model.get());
}

float KXPObjectAssetLight::radius() const
{
    const KXBaseModelObjectLight* model = light();
    return model ? model->radius() : 0.0f;
}

void KXPObjectAssetLight::createPhysicsBody(b2World* world, bool mayOmit)
{
    (void)mayOmit;
    // Until a world has been given here, update stops early and leaves the fan empty.
    m_world = world;
}

void KXPObjectAssetLight::setState(int state)
{
    m_state = state;
    if (state == KXPObjectStateRemoved) {
        // The missing model is what makes update, draw and boundingBox return early afterwards.
        // The base step inside update can lead here, so the model has to be tested again after it.
        m_model.reset();
    }
}

sg::SGRect KXPObjectAssetLight::boundingBox()
{
    if (!m_model) {
        return sg::SGRect();
    }
    const float half = radius() * kPointsPerMetre;
    const sg::SGPoint centre = effectWorldLayerPosition(*this);
    return sg::SGRect(centre.x - half, centre.y - half, 2.0f * half, 2.0f * half);
}

void KXPObjectAssetLight::addFanPoint(const b2Vec2& metres)
{
    // The fan holds two points per vertex plus the centre and the closing copy: never full here.
    if (m_fanCount >= kFanCapacity - 1) {
        // Stopping one short keeps a slot for the closing copy. With 1024 vertices the fan has at
        // most 1 + 2 x 1024 = 2049 points, and prepareFan writes the copy at index 2049, the last
        // of 2050.
        return;
    }
    m_fanPoints[static_cast<std::size_t>(m_fanCount)] =
        sg::SGPoint(metres.x * kPointsPerMetre, metres.y * kPointsPerMetre);
    ++m_fanCount;
}

void KXPObjectAssetLight::addVertex(const b2Vec2& vertex, const b2Vec2& offset)
{
    if (m_vertexCount >= kVertexCapacity) {
        return;
    }
    // Both arrays share one index: the vertex is stored already pushed, and its offset lets update
    // take the push back.
    m_shadowVertices[static_cast<std::size_t>(m_vertexCount)] = vertex;
    m_vertexOffsets[static_cast<std::size_t>(m_vertexCount)] = offset;
    ++m_vertexCount;
}

void KXPObjectAssetLight::update(float dt)
{
    if (!m_model) {
        return;
    }
    KXPObject::update(dt);
    // Cleared before the checks below, so a hidden or removed light does not keep the fan of an
    // earlier frame.
    m_fanCount = 0;
    m_vertexCount = 0;
    // The base step may have removed the light.
    if (!m_model || !m_world || !isVisible()) {
        return;
    }
    // Point 0 is the hub of the fan. It must stay first, since prepareFan sorts from index 1 on.
    m_fanPoints[0] = sg::SGPoint(0.0f, 0.0f);
    m_fanCount = 1;

    const float r = radius();
    const sg::SGPoint layerPosition = effectWorldLayerPosition(*this);
    // The fixtures live in world metres, so the layer position is converted before the box queries
    // and rays use it.
    m_position = b2Vec2(layerPosition.x * kMetresPerPoint, layerPosition.y * kMetresPerPoint);
    m_boxLower = m_position - b2Vec2(r, r);
    m_boxUpper = m_position + b2Vec2(r, r);

    const b2Vec2 zero(0.0f, 0.0f);
    // The corners always come first and carry no offset; the loop below recognises them by that
    // zero offset.
    addVertex(b2Vec2(-r, -r), zero);
    addVertex(b2Vec2(-r, r), zero);
    addVertex(b2Vec2(r, r), zero);
    addVertex(b2Vec2(r, -r), zero);

    const KXBaseModelObjectLight* model = light();
    if (!model->castShadow() || KXPSettingsController::shared()->isSlowLoad()) {
        // Without shadows the fan is the plain square: the centre and four corners, 5 points in
        // all.
        for (int i = 0; i < m_vertexCount; ++i) {
            addFanPoint(m_shadowVertices[static_cast<std::size_t>(i)]);
        }
        return;
    }

    // A light inside a shadow caster shows nothing.
    KXLightFixturesQueryCallback inside;
    b2AABB nearBox;
    nearBox.lowerBound.Set(static_cast<float>(static_cast<double>(m_position.x) - 0.05),
                           static_cast<float>(static_cast<double>(m_position.y) - 0.05));
    nearBox.upperBound.Set(static_cast<float>(static_cast<double>(m_position.x) + 0.05),
                           static_cast<float>(static_cast<double>(m_position.y) + 0.05));
    m_world->QueryAABB(&inside, nearBox);
    for (b2Fixture* fixture : inside.fixtures()) {
        // The query only compares bounding boxes, so the exact shape is tested here. Returning now
        // leaves just the centre in the fan, and draw skips a fan of one point.
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), m_position)) {
            return;
        }
    }

    KXLightFixturesQueryCallback casters;
    b2AABB box;
    box.lowerBound = m_boxLower;
    box.upperBound = m_boxUpper;
    m_world->QueryAABB(&casters, box);
    // Appends behind the four corners and measures from m_position, which therefore has to be set
    // before this call.
    addShadowVertices(casters.fixtures());

    for (int i = 0; i < m_vertexCount; ++i) {
        const b2Vec2& vertex = m_shadowVertices[static_cast<std::size_t>(i)];
        const b2Vec2& offset = m_vertexOffsets[static_cast<std::size_t>(i)];
        // The ray keeps the direction of the vertex but has the length of the radius. For a radius
        // of 2 a corner lies 2.83 away while its ray ends at 2, so the corner is the farther one
        // when nothing is hit.
        const b2Vec2 d = r * normalised(vertex);
        KXLightFixturesRaycastCallback ray;
        // Box2D refuses a ray of no length (a light of radius 0): such a ray hits nothing.
        if (d.LengthSquared() > 0.0f) {
            m_world->RayCast(&ray, m_position, m_position + d);
        }
        if (ray.hit()) {
            const b2Vec2 h = ray.hitPoint() - m_position;
            const double vertexLength = std::sqrt(static_cast<double>(vertex.x) * vertex.x +
                                                  static_cast<double>(vertex.y) * vertex.y);
            const double hitLength =
                std::sqrt(static_cast<double>(h.x) * h.x + static_cast<double>(h.y) * h.y);
            // The ray went past the vertex and struck something behind it, so the fan needs both
            // ends of the jump: the caster's true corner, with the push taken back, and the hit.
            // With the vertex at 1.0 and the hit at 1.5 both are added; with the hit at 1.02 the
            // two count as one place and the hit alone is enough.
            if (vertexLength + 0.05 < hitLength) {
                addFanPoint(vertex - offset);
            }
            addFanPoint(h);
        } else if (offset.x == 0.0f && offset.y == 0.0f) {
            // No push (the square's corners): the far point lies on the vertex's own ray. Both would
            // make a triangle of no area, which the rasteriser may turn over onto its neighbours and
            // light a line twice; the farther one alone bounds the light the same way.
            addFanPoint(vertex.LengthSquared() >= d.LengthSquared() ? vertex : d);
        } else {
            // A caster's edge with nothing behind it: the outline runs from the vertex out to the
            // radius, which gives the shadow its side.
            addFanPoint(vertex);
            addFanPoint(d + offset);
        }
    }
}

// Turns circles into their two tangent points and polygons into all their corners, each relative
// to the light. Other shape types add nothing.
void KXPObjectAssetLight::addShadowVertices(const std::vector<b2Fixture*>& fixtures)
{
    if (m_vertexCount > 1018) {
        return;
    }
    const b2Vec2 light = m_position;
    for (b2Fixture* fixture : fixtures) {
        const b2Transform& transform = fixture->GetBody()->GetTransform();
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const auto* circle = static_cast<const b2CircleShape*>(shape);
            const float c = circle->m_radius;
            const b2Vec2 centre = b2Mul(transform, circle->m_p);
            // Written as a negation so that a NaN radius is skipped along with zero and negative
            // ones, before the divisions by it.
            if (!(c > 0.0f)) {
                continue;
            }
            // From here the circle has radius 1 and its centre is the origin, with the light at
            // (u, v) and s its squared distance.
            const float u = (light.x - centre.x) / c;
            const float v = (light.y - centre.y) / c;
            const float s = u * u + v * v;
            // From inside the circle there are no tangents, and the root of s - 1 below would be
            // NaN.
            if (s < 1.0f) {
                continue;
            }
            // A tangent point lies on the circle and satisfies x * u + y * v = 1; solving for x
            // gives t1 and t2. For a light at (0, 2), s is 4, k is 3.46 and the points are (-0.87,
            // 0.5) and (0.87, 0.5).
            const float k = v * std::sqrt(s - 1.0f);
            const float t1 = (u - k) / s;
            const float t2 = (u + k) / s;
            b2Vec2 p1;
            b2Vec2 p2;
            // With the light level with the centre, y cannot be found by dividing by v, so it
            // comes from the circle itself. For a light at (2, 0) both x values are 0.5 and y is
            // plus and minus 0.87. The max keeps rounding from putting a negative number under the
            // root.
            if (v == 0.0f) {
                const float h = c * std::sqrt(std::max(0.0f, 1.0f - t1 * t1));
                p1.Set(centre.x + c * t1, centre.y + h);
                p2.Set(centre.x + c * t2, centre.y - h);
            } else {
                p1.Set(centre.x + c * t1, centre.y + c * (1.0f - u * t1) / v);
                p2.Set(centre.x + c * t2, centre.y + c * (1.0f - u * t2) / v);
            }
            const b2Vec2 o = kPush * normalised(p1 - centre);
            addVertex(p1 - light + o, o);
            addVertex(p2 - light - o, -o);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            const int count = polygon->m_count;
            for (int j = 0; j < count; ++j) {
                // For a box the difference of these two normals points diagonally out of the
                // corner: at the lower left, (0, -1) minus (1, 0) gives (-1, -1).
                const b2Vec2 bend = polygon->m_normals[j] - polygon->m_normals[(j + 1) % count];
                // The push is a direction, so it takes only the body's rotation, while the vertex
                // itself takes the full transform.
                const b2Vec2 e = b2Mul(transform.q, kPush * normalised(bend));
                addVertex(b2Mul(transform, polygon->m_vertices[j]) + e - light, e);
            }
        }
    }
}

void KXPObjectAssetLight::prepareFan()
{
    if (m_fanCount < 2) {
        return;
    }
    // GL joins neighbouring fan points into triangles, so the points must go round the centre in
    // order. The sort is stable, so points at the same angle keep the order in which update added
    // them.
    std::stable_sort(m_fanPoints.begin() + 1, m_fanPoints.begin() + m_fanCount,
                     [](const sg::SGPoint& a, const sg::SGPoint& b) {
                         return std::atan2(a.y, a.x) > std::atan2(b.y, b.x);
                     });
    // The copy sits just behind the counted points and m_fanCount does not grow, so calling this
    // twice does no harm.
    m_fanPoints[static_cast<std::size_t>(m_fanCount)] = m_fanPoints[1];
    const double r = radius();
    m_fanTexCoords[0] = 0.5f;
    m_fanTexCoords[1] = 0.5f;
    for (int i = 1; i <= m_fanCount; ++i) {
        // The square's edge falls outside the texture: for a radius of 2, x = 40 points gives 40 *
        // 0.03 / 2 + 0.5 = 1.1, and the texture's own edge is reached at about 33 points.
        const sg::SGPoint& p = m_fanPoints[static_cast<std::size_t>(i)];
        // A light of radius 0 has collapsed onto its centre.
        const double u = r != 0.0 ? p.x * 0.03 / r + 0.5 : 0.5;
        const double v = r != 0.0 ? p.y * 0.03 / r + 0.5 : 0.5;
        m_fanTexCoords[static_cast<std::size_t>(2 * i)] = static_cast<float>(u);
        m_fanTexCoords[static_cast<std::size_t>(2 * i + 1)] = static_cast<float>(v);
    }
}

std::array<float, 4> KXPObjectAssetLight::drawColor() const
{
    const KXBaseModelObjectLight* model = light();
    if (!model) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    const sg::sgColor4F c = model->color();
    const float k = opacityFactor();
    const float alpha = c.a / 255.0f;
    // The opacity factor scales all four channels, so the colour stays premultiplied while it
    // fades. A colour of 255, 0, 0 with alpha 51 at factor 0.5 gives (0.1, 0, 0, 0.1).
    return {c.r / 255.0f * alpha * k, c.g / 255.0f * alpha * k, c.b / 255.0f * alpha * k, alpha * k};
}

void KXPObjectAssetLight::draw()
{
    if (!m_model || m_fanCount < 2 || !m_program) {
        return;
    }
    sg::matrixStackPush();
    if (m_parent) {
        // The inverse cancels the node's own transform and the translation puts back its place
        // alone. The fan is already laid out along the world's axes, so the node's rotation or
        // scale must not act on it again.
        const sg::SGAffineTransform t = nodeToParentTransform();
        const sg::Mat4 inverse = toMat4(sg::affineTransformInvert(t));
        sg::matrixStackMultiply(&inverse);
        sg::matrixStackTranslate(t.tx, t.ty, 0.0f);
    }
    sg::enableVertexAttribs(sg::kVertexAttribFlagPosition | sg::kVertexAttribFlagTexCoords);
    m_program->use();
    m_program->setUniformsForBuiltins();

    prepareFan();

    sg::bindTexture2D(m_lightMap ? m_lightMap->getName() : 0);
    const std::array<float, 4> color = drawColor();
    m_program->setUniform4f(m_colorLocation, color[0], color[1], color[2], color[3]);
    // Client-memory pointers: no array buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The arrays are handed over as tightly packed floats, so SGPoint has to remain two floats and
    // nothing else. GL reads them during the draw call, while the object still holds them.
    glVertexAttribPointer(sg::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, m_fanPoints.data());
    glVertexAttribPointer(sg::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_fanTexCoords.data());
    // One more than the count, for the closing copy: the plain square sends 6 vertices and gets 4
    // triangles.
    glDrawArrays(GL_TRIANGLE_FAN, 0, m_fanCount + 1);
    ++sg::drawCallCounter;
    sg::matrixStackPop();
}
