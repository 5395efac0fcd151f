#pragma once

#include <memory>

#include "engine/nodes/SGNode.h"

class KXModelObjectLoadingBar;

// The progress bar of the loading screen: placed by the model's curves at (animation state, clock),
// and after its normal visit drawn in its parent's coordinates around its position as a 400 x 4
// outline in light grey with the loaded share filled. Keeps its model. Main thread only.
class KXPObjectLoadingBar : public sg::SGNode {
public:
    // Half the bar's size, in the parent's points.
    static constexpr float kHalfWidth = 200.0f;
    static constexpr float kHalfHeight = 2.0f;

    // An autoreleased bar placed at state 0, time 0; null without a model.
    static KXPObjectLoadingBar* create(const std::shared_ptr<KXModelObjectLoadingBar>& model);
    ~KXPObjectLoadingBar() override;

    void update(float dt) override;
    // Follows the curves (an update with dt 0).
    void draw() override;
    void visit() override;
    virtual void restartAnimation();
    virtual void setAnimationState(int state);

    // The filled share, 0 to 1, of the loading progress percent.
    static float fillRatio();

    const std::shared_ptr<KXModelObjectLoadingBar>& model() const { return m_model; }
    float clock() const { return m_clock; }

private:
    explicit KXPObjectLoadingBar(const std::shared_ptr<KXModelObjectLoadingBar>& model);

    std::shared_ptr<KXModelObjectLoadingBar> m_model;
    float m_clock = 0.0f;
    int m_animationState = 0;
};
