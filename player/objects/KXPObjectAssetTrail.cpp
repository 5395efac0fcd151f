/*
 * Builds a ribbon behind a moving object and draws it as a triangle strip. Each update fills the
 * gap between the head and the newest laid point, shifts older points down the arrays, moves the
 * laid points and only then puts the head at the object's position. Draw turns the spine into
 * vertices around the head. m_points and m_offsets share their indexes, so any shift must move
 * both.
 */
#include "player/objects/KXPObjectAssetTrail.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "description/models/objects/KXModelObjectTrail.h"
#include "engine/math/MatrixStack.h"
#include "player/objects/KXPEffectPosition.h"
#include "player/objects/KXPGradientNoise.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;

float distance(const sg::SGPoint& a, const sg::SGPoint& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

KXPObjectAssetTrail::KXPObjectAssetTrail(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypeVisualAsset);
    setCollisionKind(kNoCollision);
    setLinearMovement(true);
    const KXModelObjectTrail* source = trail();
    m_strip.load(source ? source->texture() : nullptr, "/fx/trailMap.png");
    // Gives each trail its own place in the noise, so that several ribbons do not sway alike. The
    // value lies between 0 and 100: a rand() of 1073741824 gives 50.
    m_phase = static_cast<float>(static_cast<double>(std::rand()) / 2147483648.0 * 100.0);
}

KXPObjectAssetTrail::~KXPObjectAssetTrail() = default;

KXPObjectAssetTrail* KXPObjectAssetTrail::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* object = new KXPObjectAssetTrail(model);
    object->autorelease();
    return object;
}

void KXPObjectAssetTrail::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectTrail::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

const KXModelObjectTrail* KXPObjectAssetTrail::trail() const
{
    return dynamic_cast<const KXModelObjectTrail*>(m_model.get());
}

float KXPObjectAssetTrail::step() const
{
    const KXModelObjectTrail* source = trail();
    const float value = source ? source->length() / kMaxPoints : 0.0f;
    // A "Length" of 200 gives a step of 5. NaN and infinity also become 0, which both callers test
    // for before they divide.
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

void KXPObjectAssetTrail::createPhysicsBody(b2World* world, bool mayOmit)
{
    (void)world;
    (void)mayOmit;
    const sg::SGPoint position = effectWorldLayerPosition(*this);
    // The point count is left alone, so a new trail still gets its starting points from the first
    // update.
    m_points.fill(position);
}

void KXPObjectAssetTrail::update(float dt)
{
    KXPObject::update(dt);
    const KXModelObjectTrail* source = trail();
    if (!m_worldLayer || !source) {
        return;
    }
    m_time += dt * 0.5f;
    if (m_pointCount == 0) {
        // The ribbon starts collapsed where its head is now: a piece of an animation got its points
        // before it was placed, and a ribbon from there would streak across the view.
        m_points.fill(effectWorldLayerPosition(*this));
        // Head and tail coincide, so the gap is 0 and this update lays nothing between them.
        m_points[1] = m_points[0];
        m_pointCount = 2;
    }

    const float stepLength = step();
    // Slot 0 still holds the head position from the end of the last update, so points are laid one
    // update behind the object.
    const float gap = distance(m_points[0], m_points[1]);
    // Without a positive step no points are laid (no division by zero).
    if (stepLength > 0.0f && gap > stepLength) {
        const sg::SGPoint a = m_points[0];
        const sg::SGPoint b = m_points[1];
        // The cap is applied before the conversion to int, which a huge gap over a tiny step would
        // overflow.
        const double steps = std::min(std::floor(static_cast<double>(gap) / stepLength), static_cast<double>(kMaxSteps));
        const int m = static_cast<int>(steps);
        // Lays m - 1 points evenly between the old point and the head. With a step of 5, a gap of
        // 17 gives m = 3 and points at 1/3 and 2/3, about 5.7 apart; a gap of 7 gives m = 1 and
        // lays none, so the gap must reach two steps first.
        for (int i = 1; i < m; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(m);
            m_points[0] = sg::SGPoint(b.x + (a.x - b.x) * f, b.y + (a.y - b.y) * f);
            // The last slot only receives a copy: the count is capped below.
            for (int k = std::min(m_pointCount, kMaxPoints - 1); k >= 1; --k) {
                // Slot 0 holds the new point during the shift, which copies it to slot 1. The loop
                // runs downwards so that no value is overwritten before it has moved on.
                m_points[static_cast<std::size_t>(k)] = m_points[static_cast<std::size_t>(k - 1)];
                m_offsets[static_cast<std::size_t>(k)] = m_offsets[static_cast<std::size_t>(k - 1)];
            }
            ++m_pointCount;
            // Written after the shift, so this sway goes to the next point laid, while the one
            // just laid carries the previous value. The clock stands still within the loop, so
            // points of one update get the same sample.
            m_offsets[0] = static_cast<float>(
                gradientNoise(source->waveLength() / 50.0 * (static_cast<double>(m_time) + m_phase)) *
                source->waveHeight() / 50.0);
            // The count stays at 39 or below, so drift and drawing use slots 0 to 38.
            if (m_pointCount > kMaxPoints - 1) {
                --m_pointCount;
            }
        }
    }

    const double r = static_cast<double>(getRotation() * kDegreesToRadians) + kHalfPi;
    // Drift runs along u and sway along v. At rotation 0, u is (1, 0) and v is (0, 1); at 90
    // degrees, u is (0, -1) and v is (1, 0).
    const sg::SGPoint u(static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r)));
    const sg::SGPoint v(static_cast<float>(std::sin(r - kHalfPi)), static_cast<float>(std::cos(r - kHalfPi)));
    // A distance per update that does not depend on dt: a speed of 100 moves each laid point by
    // 1.66.
    const float drift = source->speed() * 0.0166f;
    for (int i = 1; i < m_pointCount; ++i) {
        const float sway = m_offsets[static_cast<std::size_t>(i)];
        sg::SGPoint& p = m_points[static_cast<std::size_t>(i)];
        p = sg::SGPoint(p.x + drift * u.x + sway * v.x, p.y + drift * u.y + sway * v.y);
    }

    // In the layer's own space, as the strip is drawn: a shaken game layer moves both alike.
    m_points[0] = effectWorldLayerPosition(*this);

    if (isAttachedToParent()) {
        if (auto* parent = dynamic_cast<KXPObject*>(m_parent)) {
            // An attached trail follows its parent into states 4 and 5, where draw shows nothing.
            setState(parent->getState());
        }
    }
}

void KXPObjectAssetTrail::buildStrip()
{
    m_vertices.clear();
    m_texCoords.clear();
    const KXModelObjectTrail* source = trail();
    if (!source || m_pointCount < 2) {
        return;
    }
    const float stepLength = step();
    const float gap = distance(m_points[0], m_points[1]);
    // How far the head is into its next step; no shift without a positive step.
    const float lead = stepLength > 0.0f ? (stepLength - gap) / stepLength * 0.025f : 0.0f;
    const float startWidth = source->startWidth();
    const float endWidth = source->endWidth();
    // The last point only gives the direction of the final segment and gets no vertices: 39 points
    // make 38 pairs, or 76 vertices.
    for (int i = 0; i + 1 < m_pointCount; ++i) {
        const sg::SGPoint& p = m_points[static_cast<std::size_t>(i)];
        const sg::SGPoint& q = m_points[static_cast<std::size_t>(i + 1)];
        // The segment turned by a quarter turn.
        sg::SGPoint n(-(p.y - q.y), p.x - q.x);
        const float length = std::sqrt(n.x * n.x + n.y * n.y);
        // Two points in the same place have no direction; a fixed normal avoids dividing by zero
        // and sending NaN to the strip.
        n = length > 0.0f ? sg::SGPoint(n.x / length, n.y / length) : sg::SGPoint(1.0f, 0.0f);
        // The position along the ribbon, for both texture and width. The lead keeps these from
        // jumping when a point is laid: with a step of 5 it is 0.025 at gap 0, 0 at gap 5 and
        // -0.025 at gap 10.
        const float c = static_cast<float>(i) / (kMaxPoints - 1) - lead;
        // This is half the drawn width, as it is applied to both sides: from 10 to 0, the middle
        // has w = 5 and is 10 wide.
        const float w = (1.0f - c) * startWidth + c * endWidth;
        m_vertices.insert(m_vertices.end(), {p.x + w * n.x, p.y + w * n.y, p.x - w * n.x, p.y - w * n.y});
        m_texCoords.insert(m_texCoords.end(), {c, 0.0f, c, 1.0f});
    }
}

float KXPObjectAssetTrail::drawAlpha() const
{
    const KXModelObjectTrail* source = trail();
    return (source ? source->opacity(0, 0.0f) : 0.0f) * opacityFactor();
}

void KXPObjectAssetTrail::draw()
{
    if (m_state == KXPObjectStateDying || m_state == KXPObjectStateRemoved || !m_strip.ready() ||
        m_pointCount < 2) {
        return;
    }
    const KXModelObjectTrail* source = trail();
    if (!source) {
        return;
    }
    sg::matrixStackPush();
    sg::matrixStackRotate(source->rotation(0, 0.0f), 0.0f, 0.0f, 1.0f);
    const sg::SGPoint position = effectWorldLayerPosition(*this);
    // The spine is in world-layer coordinates; taking the object's position off puts the head at
    // the origin of the object's own space.
    sg::matrixStackTranslate(-position.x, -position.y, 0.0f);
    buildStrip();
    m_strip.draw(m_vertices.data(), m_texCoords.data(), static_cast<int>(m_vertices.size() / 2), drawAlpha());
    sg::matrixStackPop();
}

sg::SGRect KXPObjectAssetTrail::boundingBox()
{
    const sg::SGPoint position = effectWorldLayerPosition(*this);
    return sg::SGRect(position.x - 50.0f, position.y - 50.0f, 100.0f, 100.0f);
}
