#pragma once

// Transition state of a screen; its animations count 30 frames per second.
enum KXPTransitionState : int {
    KXPTransitionStateOpen = 0,
    KXPTransitionStateIdle = 1,
    // Button actions are refused; only the deferred action leads out of it.
    KXPTransitionStateClose = 2,
};

// Frames of a screen or button animation per second.
constexpr double kKXPAnimationFramesPerSecond = 30.0;
