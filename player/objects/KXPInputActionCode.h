#pragma once

// The action codes that controls hand to the input controller.
enum KXPInputActionCode : int {
    KXPInputActionMoveUp = 1,
    KXPInputActionMoveDown = 2,
    KXPInputActionMoveRight = 3,
    KXPInputActionMoveLeft = 4,
    KXPInputActionJump = 5,
    KXPInputActionRotateLeft = 6,
    KXPInputActionRotateRight = 7,
    KXPInputActionShoot = 8,
    KXPInputActionMotorCW = 9,
    KXPInputActionMotorCCW = 10,
    KXPInputActionPressed = 11,
    KXPInputActionReleased = 12,
    KXPInputActionSwipeLeft = 13,
    KXPInputActionSwipeRight = 14,
    // Towards the top of the screen.
    KXPInputActionSwipeUp = 15,
    // Towards the bottom of the screen.
    KXPInputActionSwipeDown = 16,
};
