#pragma once

#include <string>

// The runtime's named choices, as enums. Each *FromText compares the exact text; a text that names
// no value gives the last value (the "any other text" case).

// "Powerup Type" of a powerup asset.
enum class KXPPowerupKind {
    kPowerupNone,
    kPowerupCoin,
    kPowerupMagnet,
    kPowerupStrike,
    kPowerupInvincibility,
    kPowerupKillAllEnemies,
    kPowerupCheckpoint,
    kPowerupRestartCheckpoint,
    kPowerupNextCheckpoint,
    kPowerupGameplay,
    kPowerupEndGame,
    kOther,
};
KXPPowerupKind powerupKindFromText(const std::string& text);

// "Animation Placement" of a powerup; any other text places the animation on the powerup itself.
enum class KXPPowerupConstraint { kPowerupCharacterConstraint, kPowerupScreenConstraint, kPowerupObjectConstraint };
KXPPowerupConstraint powerupConstraintFromText(const std::string& text);

// "Animation Behaviour" of a powerup.
enum class KXPPowerupBehaviour { kReplaceBehaviour, kOverlayBehaviour, kOther };
KXPPowerupBehaviour powerupBehaviourFromText(const std::string& text);

// "Function" of a screen jump; any other text is a full restart.
enum class KXPStartOption { kStartKeepScores, kStartCheckpointJump, kStartFull };
KXPStartOption startOptionFromText(const std::string& text);

// The general settings' "Score Type": the score that is shared and reported; kNone for any other text.
enum class KXPScoreField {
    kSessionDistance,
    kSessionCoins,
    kSessionPoints,
    kBestDistance,
    kBestCoins,
    kBestPoints,
    kTotalDistance,
    kTotalCoins,
    kTotalPoints,
    kNone,
};
KXPScoreField scoreFieldFromText(const std::string& text);

// Key codes of key-up events (the numbers of Android's key events).
enum KXPScreenKeyCode : int {
    KXPScreenKeyBack = 4,
    KXPScreenKeyPadUp = 19,
    KXPScreenKeyPadDown = 20,
    KXPScreenKeyPadLeft = 21,
    KXPScreenKeyPadRight = 22,
    KXPScreenKeyPadCentre = 23,
    KXPScreenKeyGamepadA = 96,
    KXPScreenKeyGamepadB = 97,
    KXPScreenKeyGamepadX = 99,
    KXPScreenKeyGamepadY = 100,
};
