#pragma once

// Node builders of the touch and tilt controls: a manipulator model becomes a joystick, a swipe model
// a swipe area; a tilt model builds no node but becomes the tilt control's model. Called from
// KXPScreen::registerObjectKinds.
void registerControlKinds();
