#pragma once

#include "engine/director/SGDirector.h"

namespace sg {

// The director the platform drives: each mainLoop call from the view's draw callback is one
// frame, unless the animation is stopped.
class SGDisplayLinkDirector : public SGDirector {
public:
    SGDisplayLinkDirector() = default;

    // Stores the interval; when not stopped, stops and starts the animation again.
    void setAnimationInterval(double interval) override;
    void stopAnimation() override;
    // Clears the stopped flag and restarts the delta measurement; hands the interval to the shared
    // application, if any.
    void startAnimation() override;
    void mainLoop() override;

    bool isStopped() const { return m_stopped; }

private:
    bool m_stopped = false;
};

} // namespace sg
