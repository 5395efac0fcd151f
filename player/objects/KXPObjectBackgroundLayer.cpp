/*
 * Builds one tiled background strip and keeps it moving. The factory runs the build once: it
 * probes the design rectangle for its edges, derives a start point and strip length from them,
 * lays the tiles and hands them to the parallax node. Afterwards the drift and the camera
 * scrolling both push that same node, while a reset moves only the layer. The node pointer stays
 * null if its initialisation fails, and the node stays childless without an image, so both movers
 * test for each case.
 */
#include "player/objects/KXPObjectBackgroundLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObjectBackground.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXPLog.h"
#include "engine/base/SGArray.h"
#include "engine/math/SGGeometry.h"
#include "engine/nodes/SGParallaxScrollNode.h"
#include "engine/sprites/SGSprite.h"

namespace {

constexpr float kLayerDegreesToRadians = 0.017453292f;

// The shortest step from one tile to the next that a strip takes: closer tiles draw as one, and a
// strip of them would need thousands of tiles a point.
constexpr float kMinimumTileStep = 1.0f / 16.0f;
// The most tiles a strip lays, however long it is against its step.
constexpr double kMaximumTiles = 65536.0;

// The engine's parallax node with its range and child rotation set by the layer.
class BackgroundParallaxNode : public sg::SGParallaxScrollNode {
public:
    // These setters write state inherited from the engine node. The layer keeps its pointer as the
    // base type, so they are reachable only through the local variable in build().
    void setRange(const sg::SGSize& range) { m_range = range; }
    void setChildRotation(float degrees) { m_childRotation = degrees; }
};

} // namespace

KXPObjectBackgroundLayer::KXPObjectBackgroundLayer(const std::shared_ptr<KXModelObjectBackground>& model)
    : KXPObject(model)
{
}

KXPObjectBackgroundLayer::~KXPObjectBackgroundLayer()
{
    if (m_parallax) {
        m_parallax->release();
    }
}

KXPObjectBackgroundLayer* KXPObjectBackgroundLayer::create(const std::shared_ptr<KXModelObjectBackground>& model)
{
    if (!model) {
        return nullptr;
    }
    // The autorelease comes before the build, so a caller that keeps the layer must retain it or
    // add it to a parent.
    auto* layer = new KXPObjectBackgroundLayer(model);
    layer->autorelease();
    layer->build();
    return layer;
}

KXModelObjectBackground& KXPObjectBackgroundLayer::background() const
{
    // The cast is unchecked. It holds because the private constructor accepts only a background
    // model and create() refuses null.
    return static_cast<KXModelObjectBackground&>(*m_model);
}

void KXPObjectBackgroundLayer::build()
{
    setType(KXPObjectTypeBackground);
    auto* parallax = new BackgroundParallaxNode();
    if (!parallax->init()) {
        parallax->release();
        return;
    }
    parallax->setAnchorPoint(sg::SGPoint(0.5f, 0.5f));
    m_parallax = parallax;

    const KXModelObjectBackground& model = background();
    const std::shared_ptr<KXModelSpriteContainer> container = model.mainAnimation();
    if (!container) {
        return;
    }
    const float left = edgeDistance(-1);
    const float right = edgeDistance(1);
    const sg::SGSize source = container->sourceSizeAt(0.0f);
    const sg::SGPoint scale = model.scale(0, 0.0f);
    const sg::SGPoint position = model.position(0, 0.0f);
    const float rotation = model.rotation(0, 0.0f);

    // The start lies one tile width beyond the left edge, measured along the rotated axis. With
    // left 500, a tile width of 200 and no rotation, it is 700 points left of the model's
    // position.
    m_origin = sg::SGPoint(position.x - (left + source.width * scale.x), position.y)
                   .rotateByAngle(position, -rotation * kLayerDegreesToRadians);
    setPosition(m_origin);
    setRotation(rotation);

    const float total = left + right + 3.0f * source.width * scale.x;
    const float tilingOffset = model.tilingOffset();
    const float opacity = model.opacity(0, 0.0f) * 255.0f;
    // Clamping before narrowing keeps an opacity above 1 from wrapping: 1.2 gives 306, which
    // becomes 255 and not 50.
    const auto tileOpacity = static_cast<std::uint8_t>(std::clamp(static_cast<int>(opacity), 0, 255));
    sg::SGArray* tiles = sg::SGArray::create();
    const unsigned bound = tileBound(total, source.width * scale.x + tilingOffset);
    float length = 0.0f;
    // With a total of 1736 and a step of 200, tiles start at 0, 200 and so on to 1600, nine in
    // all. The count limit also holds when rounding makes the summed length lag.
    while (length <= total && tiles->count() < bound) {
        sg::SGSprite* tile = container->getSprite(true, 1.0f);
        if (!tile) {
            break;
        }
        // getSprite hands over one reference of its own on top of the autorelease.
        tile->release();
        // Tested before the content size is overwritten below, since afterwards an empty tile
        // would no longer show.
        if (tile->getContentSize().width == 0.0f) {
            break;
        }
        tile->setAnchorPoint(sg::SGPoint(0.5f, 0.5f));
        tile->setScaleX(scale.x);
        tile->setScaleY(scale.y);
        tile->setContentSize(source);
        tile->setOpacity(tileOpacity);
        tiles->addObject(tile);
        const float next = length + tile->getContentSize().width * tile->getScaleX() + tilingOffset;
        // A tile that adds no length (an offset at or below minus the tile's width) ends the strip.
        if (!(next > length)) {
            break;
        }
        length = next;
    }
    if (model.fixedRotation()) {
        // Cancels the layer's own rotation for the tiles, while the strip still runs along the
        // rotated axis.
        parallax->setChildRotation(-getRotation());
    }
    parallax->addRepeatingStrip(tiles, 0, sg::SGPoint(model.speed(), 0.0f),
                                sg::SGPoint(0.0f, -0.5f * source.height * scale.y), sg::SGPoint(1.0f, 0.0f),
                                sg::SGPoint(), sg::SGPoint(tilingOffset * scale.x - 1.0f, 0.0f));
    parallax->setRange(sg::SGSize(total, 0.0f));
    addChild(parallax);
}

unsigned KXPObjectBackgroundLayer::tileBound(float total, float step) const
{
    // Written as a negated comparison so that NaN is turned away too; a bound of 0 lays no tile.
    if (!(total >= 0.0f)) {
        return 0u;
    }
    // A step of no length lays one tile, which ends the strip.
    if (!(step > 0.0f)) {
        return 1u;
    }
    // One more than the whole steps that fit, because the first tile sits at 0. The limit is
    // checked before the conversion to unsigned, which could not hold a huge quotient.
    const double fit = std::floor(static_cast<double>(total) / static_cast<double>(step)) + 1.0;
    if (step < kMinimumTileStep || fit > kMaximumTiles) {
        KXPLog("[KXPObjectBackgroundLayer] background %u: a tile step of %g points along a strip of %g is too "
               "small; no tile after the first",
               m_model->id(), static_cast<double>(step), static_cast<double>(total));
        return 1u;
    }
    return static_cast<unsigned>(fit);
}

void KXPObjectBackgroundLayer::update(float dt)
{
    if (m_parallax && m_parallax->getChildrenCount() > 0) {
        // The factor 1/32 cancels the 32 that the node applies, leaving "Speed" points per second.
        // The strip's vertical ratio is 0, so the y velocity has no effect.
        m_parallax->updateWithVelocity(sg::SGPoint(-1.0f, -1.0f), dt * 0.03125f);
    }
}

void KXPObjectBackgroundLayer::scroll(float amount, float dt)
{
    if (m_parallax && m_parallax->getChildrenCount() > 0) {
        // Here dt is not scaled down, so the 32 remains: amount 2, dt 0.5 and "Speed" 3 move the
        // tiles by -96.
        m_parallax->updateWithVelocity(sg::SGPoint(-amount, -amount), dt);
    }
}

void KXPObjectBackgroundLayer::reset()
{
    setPosition(m_origin);
}

float KXPObjectBackgroundLayer::edgeDistance(int side) const
{
    const KXModelObjectBackground& model = background();
    const sg::SGPoint p = model.position(0, 0.0f);
    const float angle = -model.rotation(0, 0.0f) * kLayerDegreesToRadians;
    // The probe's far end is turned about the position by the same angle as the start point in
    // build(), so both distances follow the strip's axis.
    const sg::SGPoint q = sg::SGPoint(side < 0 ? -1000.0f : 2136.0f, p.y).rotateByAngle(p, angle);
    const sg::SGSize design = KXModelGeneralSettings::shared()->designSize();
    const float w = design.width;
    const float h = design.height;
    const sg::SGPoint edges[4][2] = {
        {sg::SGPoint(0.0f, 0.0f), sg::SGPoint(0.0f, h)},
        {sg::SGPoint(0.0f, h), sg::SGPoint(w, h)},
        {sg::SGPoint(w, h), sg::SGPoint(w, 0.0f)},
        {sg::SGPoint(w, 0.0f), sg::SGPoint(0.0f, 0.0f)},
    };
    for (const auto& edge : edges) {
        // List order decides, not nearness: from a position outside the rectangle the probe can
        // cross two edges, and the one listed earlier gives the distance.
        if (sg::pointSegmentsIntersect(p, q, edge[0], edge[1])) {
            return sg::pointDistance(p, sg::pointIntersection(p, q, edge[0], edge[1]));
        }
    }
    return 0.0f;
}
