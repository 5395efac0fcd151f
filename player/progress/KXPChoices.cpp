/*
 * Turns description texts into enum values. Each function passes its own name table and a fallback
 * to choiceFromText(). The tables hold no enum values, so a name's position is what ties it to its
 * value, and table and enum must be changed together.
 */
#include "player/progress/KXPChoices.h"

#include "description/models/KXChoiceText.h"

KXPPowerupKind powerupKindFromText(const std::string& text)
{
    // "kPowerupMagnet" at index 2 matches enum value 2, and the eleven names leave value 11 for
    // kOther. A new kind goes in at the same place in both lists, before kOther.
    static const char* const kNames[] = {"kPowerupNone",           "kPowerupCoin",           "kPowerupMagnet",
                                         "kPowerupStrike",         "kPowerupInvincibility",  "kPowerupKillAllEnemies",
                                         "kPowerupCheckpoint",     "kPowerupRestartCheckpoint", "kPowerupNextCheckpoint",
                                         "kPowerupGameplay",       "kPowerupEndGame"};
    return choiceFromText(text, kNames, KXPPowerupKind::kOther);
}

KXPPowerupConstraint powerupConstraintFromText(const std::string& text)
{
    static const char* const kNames[] = {"kPowerupCharacterConstraint", "kPowerupScreenConstraint"};
    // The fallback is a real placement whose own name is not in the table; that text reaches it as
    // an unmatched one.
    return choiceFromText(text, kNames, KXPPowerupConstraint::kPowerupObjectConstraint);
}

KXPPowerupBehaviour powerupBehaviourFromText(const std::string& text)
{
    static const char* const kNames[] = {"kReplaceBehaviour", "kOverlayBehaviour"};
    return choiceFromText(text, kNames, KXPPowerupBehaviour::kOther);
}

KXPStartOption startOptionFromText(const std::string& text)
{
    static const char* const kNames[] = {"kStartKeepScores", "kStartCheckpointJump"};
    // "kStartFull" is likewise absent from the table and arrives here through the fallback.
    return choiceFromText(text, kNames, KXPStartOption::kStartFull);
}

KXPScoreField scoreFieldFromText(const std::string& text)
{
    // These are display-style texts with spaces, not enumerator names. They run session, best,
    // total, each as distance, coins, points, so "Best Coins" is index 4, kBestCoins.
    static const char* const kNames[] = {"Session Distance", "Session Coins",  "Session Points",
                                         "Best Distance",    "Best Coins",     "Best Points",
                                         "Total Distance",   "Total Coins",    "Total Points"};
    return choiceFromText(text, kNames, KXPScoreField::kNone);
}
