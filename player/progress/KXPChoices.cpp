#include "player/progress/KXPChoices.h"

#include <cstddef>

namespace {

// The value whose text is the given one; the fallback for any other text.
template <typename E, std::size_t N>
E fromText(const std::string& text, const char* const (&names)[N], E fallback)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == names[i]) {
            return static_cast<E>(i);
        }
    }
    return fallback;
}

} // namespace

KXPPowerupKind powerupKindFromText(const std::string& text)
{
    static const char* const kNames[] = {"kPowerupNone",           "kPowerupCoin",           "kPowerupMagnet",
                                         "kPowerupStrike",         "kPowerupInvincibility",  "kPowerupKillAllEnemies",
                                         "kPowerupCheckpoint",     "kPowerupRestartCheckpoint", "kPowerupNextCheckpoint",
                                         "kPowerupGameplay",       "kPowerupEndGame"};
    return fromText(text, kNames, KXPPowerupKind::kOther);
}

KXPPowerupConstraint powerupConstraintFromText(const std::string& text)
{
    static const char* const kNames[] = {"kPowerupCharacterConstraint", "kPowerupScreenConstraint"};
    return fromText(text, kNames, KXPPowerupConstraint::kPowerupObjectConstraint);
}

KXPPowerupBehaviour powerupBehaviourFromText(const std::string& text)
{
    static const char* const kNames[] = {"kReplaceBehaviour", "kOverlayBehaviour"};
    return fromText(text, kNames, KXPPowerupBehaviour::kOther);
}

KXPStartOption startOptionFromText(const std::string& text)
{
    static const char* const kNames[] = {"kStartKeepScores", "kStartCheckpointJump"};
    return fromText(text, kNames, KXPStartOption::kStartFull);
}

KXPScoreField scoreFieldFromText(const std::string& text)
{
    static const char* const kNames[] = {"Session Distance", "Session Coins",  "Session Points",
                                         "Best Distance",    "Best Coins",     "Best Points",
                                         "Total Distance",   "Total Coins",    "Total Points"};
    return fromText(text, kNames, KXPScoreField::kNone);
}
