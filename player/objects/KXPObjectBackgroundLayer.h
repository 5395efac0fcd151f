#pragma once

#include <memory>

#include "engine/math/SGPoint.h"
#include "player/objects/KXPObject.h"

namespace sg {
class SGParallaxScrollNode;
}

class KXModelObjectBackground;

// A scrolling background of a world: a strip of the model's "Image" tiles laid end to end along the
// layer's own x axis, long enough to cover the design width plus three tiles, held by a parallax
// scroll node (retained, and its child) that moves them and wraps those that leave its range. The
// strip holds no more tiles than fit one step apart along its length; a step below a sixteenth of a
// point, or one that would take over 65,536 tiles, is refused with a log line and one tile is laid.
// The tiles drift at the model's "Speed" and scroll further with the camera's progress; the scene
// moves the layer itself with the camera. Without an image the layer stays empty. Main thread only.
class KXPObjectBackgroundLayer : public KXPObject {
public:
    // An autoreleased layer placed at its start point; null without a model.
    static KXPObjectBackgroundLayer* create(const std::shared_ptr<KXModelObjectBackground>& model);
    ~KXPObjectBackgroundLayer() override;

    // The tiles' own drift: "Speed" points per second along the strip.
    void update(float dt) override;
    // Back to the start point; the tiles inside the strip keep their places.
    void reset() override;

    // Extra scrolling by the camera's progress: the tiles move by -amount x 32 x dt x "Speed".
    void scroll(float amount, float dt);
    // The distance from the model's position to the first edge of the design rectangle that a probe
    // towards that side (negative: left, positive: right, along the layer's axis) crosses; 0 when
    // the probe crosses none.
    float edgeDistance(int side) const;

    sg::SGParallaxScrollNode* parallax() const { return m_parallax; }
    const sg::SGPoint& origin() const { return m_origin; }

private:
    explicit KXPObjectBackgroundLayer(const std::shared_ptr<KXModelObjectBackground>& model);
    void build();
    // The most tiles a strip of the length takes, one step apart from 0 on: 0 for a negative length,
    // 1 for a step of no length or one refused as too small (logged).
    unsigned tileBound(float total, float step) const;
    // The model the layer was made from, as a background model.
    KXModelObjectBackground& background() const;

    sg::SGParallaxScrollNode* m_parallax = nullptr;
    sg::SGPoint m_origin;
};
