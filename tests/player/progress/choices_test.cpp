// The runtime's text choices read as their enums: every listed text in order, and the fallback for
// the empty text and near misses.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/progress/KXPChoices.h"

namespace {

// A text's position in the list is its expected enum value, so each list must follow the enum's
// order from 0; a text left out shifts all those after it.
template <typename E>
void expectInOrder(E (*parse)(const std::string&), const std::vector<std::string>& texts, E fallback)
{
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(parse(texts[i]), static_cast<E>(i)) << texts[i];
    }
    // The near misses differ by one letter's case or a trailing blank, so a match must be exact
    // and untrimmed. Each parser gets all four, whichever enum they resemble.
    for (const char* other : {"", "kPowerupcoin", "Session distance", "kStartKeepScores "}) {
        EXPECT_EQ(parse(other), fallback) << "'" << other << "'";
    }
}

TEST(RuntimeChoices, EveryListedTextAndTheFallback)
{
    expectInOrder(powerupKindFromText,
                  {"kPowerupNone", "kPowerupCoin", "kPowerupMagnet", "kPowerupStrike", "kPowerupInvincibility",
                   "kPowerupKillAllEnemies", "kPowerupCheckpoint", "kPowerupRestartCheckpoint", "kPowerupNextCheckpoint",
                   "kPowerupGameplay", "kPowerupEndGame"},
                  KXPPowerupKind::kOther);
    // The loop compares numbers only. This ties the last text, at index 10, to its enumerator by
    // name.
    EXPECT_EQ(powerupKindFromText("kPowerupEndGame"), KXPPowerupKind::kPowerupEndGame);
    expectInOrder(powerupConstraintFromText, {"kPowerupCharacterConstraint", "kPowerupScreenConstraint"},
                  KXPPowerupConstraint::kPowerupObjectConstraint);
    expectInOrder(powerupBehaviourFromText, {"kReplaceBehaviour", "kOverlayBehaviour"}, KXPPowerupBehaviour::kOther);
    expectInOrder(startOptionFromText, {"kStartKeepScores", "kStartCheckpointJump"}, KXPStartOption::kStartFull);
    expectInOrder(scoreFieldFromText,
                  {"Session Distance", "Session Coins", "Session Points", "Best Distance", "Best Coins", "Best Points",
                   "Total Distance", "Total Coins", "Total Points"},
                  KXPScoreField::kNone);
    // The same tie for the score fields, whose last text is at index 8.
    EXPECT_EQ(scoreFieldFromText("Total Points"), KXPScoreField::kTotalPoints);
}

} // namespace
