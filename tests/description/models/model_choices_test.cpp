// Text choices of the object models read as their enums: every listed text, and the fallback for
// the empty text, a near miss and a text of another choice.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "description/models/KXModelChoices.h"

namespace {

// Runs the same two checks for an enum and its parser. The shared parameter E ties the parser, the
// expected values and the fallback to one enum, so a value of another enum does not compile.
template <typename E>
void expectTexts(E (*parse)(const std::string&), const std::vector<std::pair<std::string, E>>& cases, E fallback)
{
    // Each listed text must give its own enumerator; the streamed text tells which row failed, as
    // one assertion serves the whole table.
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(parse(text), value) << text;
    }
    // The probes are the empty text, "kPlayModeLoop" in the wrong case, "kFlip" with a trailing
    // space, and two complete names. A parser that ignored case would read the first near miss as
    // kPlayModeLoop instead of kPlayModeSingle, and one that trimmed spaces would return kFlip
    // instead of kNone.
    for (const char* other : {"", "kplaymodeloop", "kFlip ", "kAll", "kNone"}) {
        // A probe may be a proper text of the enum under test: "kAll" is one for
        // KXPathAffectedAsset and is left out there, while the other parsers must answer it with
        // their fallback. The comparison is by content, since entry.first is a std::string.
        bool listed = false;
        for (const auto& entry : cases) {
            listed = listed || entry.first == other;
        }
        if (!listed) {
            // The quotes make the empty text and the trailing space visible in a failure message.
            EXPECT_EQ(parse(other), fallback) << "'" << other << "'";
        }
    }
}

TEST(ModelChoices, EveryListedTextAndTheFallback)
{
    using U = KXUnitObjectType;
    expectTexts<U>(unitObjectTypeFromText,
                   {{"kDecorationObjectType", U::kDecorationObjectType}, {"kPlatformObjectType", U::kPlatformObjectType},
                    {"kPhysicsObjectType", U::kPhysicsObjectType}, {"kEnemyObjectType", U::kEnemyObjectType},
                    {"kBulletObjectType", U::kBulletObjectType},
                    {"kBulletCharacterObjectType", U::kBulletCharacterObjectType},
                    {"kWheelObjectType", U::kWheelObjectType}},
                   U::kOther);
    using P = KXPathPlayMode;
    // The fallback is also a listed value, so an unknown text and "kPlayModeSingle" give the same
    // result and a caller cannot tell them apart.
    expectTexts<P>(pathPlayModeFromText,
                   {{"kPlayModeSingle", P::kPlayModeSingle}, {"kPlayModeLoop", P::kPlayModeLoop},
                    {"kPlayModePingPong", P::kPlayModePingPong}},
                   P::kPlayModeSingle);
    using A = KXPathAffectedAsset;
    expectTexts<A>(pathAffectedAssetFromText, {{"kAll", A::kAll}, {"kCharacter", A::kCharacter}, {"kAssets", A::kAssets}},
                   A::kAll);
    // "kNone" is not in the table although the enum has that value: the text reaches kNone through
    // the fallback, like the empty one.
    expectTexts<KXPathImageTransition>(pathImageTransitionFromText, {{"kFlip", KXPathImageTransition::kFlip}},
                                       KXPathImageTransition::kNone);
    expectTexts<KXGroupSortDirection>(groupSortDirectionFromText, {{"gAxisX", KXGroupSortDirection::gAxisX}},
                                      KXGroupSortDirection::kOther);
    expectTexts<KXGroupSortOrder>(groupSortOrderFromText, {{"gSortAsc", KXGroupSortOrder::gSortAsc}},
                                  KXGroupSortOrder::kOther);
    expectTexts<KXUnlockType>(unlockTypeFromText,
                              {{"kCharacterUnlock", KXUnlockType::kCharacterUnlock},
                               {"kButtonUnlock", KXUnlockType::kButtonUnlock}},
                              KXUnlockType::kNone);
    expectTexts<KXManipulatorControlStyle>(
        manipulatorControlStyleFromText, {{"kControlStyleAbsolute", KXManipulatorControlStyle::kControlStyleAbsolute}},
        KXManipulatorControlStyle::kControlStyleRelative);
    using S = KXAccelerometerSettings;
    // Both accelerometer parsers are static members, which is what lets them be passed as plain
    // function pointers.
    expectTexts<S::ControlType>(S::controlTypeFromText, {{"kControlTypeMove", S::ControlType::kControlTypeMove}},
                                S::ControlType::kControlTypeLean);
    expectTexts<S::ActiveAxes>(S::activeAxesFromText,
                               {{"kActiveAxeX", S::ActiveAxes::kActiveAxeX}, {"kActiveAxeY", S::ActiveAxes::kActiveAxeY}},
                               S::ActiveAxes::kBothAxes);
    using E = KXEventObserverEventType;
    expectTexts<E>(eventObserverEventTypeFromText,
                   {{"kGameOver", E::kGameOver}, {"kTimeout", E::kTimeout},
                    {"kScoreSessionDistance", E::kScoreSessionDistance}, {"kScoreSessionPoints", E::kScoreSessionPoints},
                    {"kScoreSessionCoins", E::kScoreSessionCoins}, {"kScoreTotalDistance", E::kScoreTotalDistance},
                    {"kScoreTotalPoints", E::kScoreTotalPoints}, {"kScoreTotalCoins", E::kScoreTotalCoins},
                    {"kScoreBestDistance", E::kScoreBestDistance}, {"kScoreBestPoints", E::kScoreBestPoints},
                    {"kScoreBestCoins", E::kScoreBestCoins}, {"kLastScene", E::kLastScene},
                    {"kSecondPlay", E::kSecondPlay}, {"kRequestReview", E::kRequestReview}},
                   E::kNone);
    using L = KXLogicAffectOperation;
    expectTexts<L>(logicAffectOperationFromText, {{"kAdd", L::kAdd}, {"kMultiply", L::kMultiply}, {"kReplace", L::kReplace}},
                   L::kNone);
    using T = KXLabelAction;
    expectTexts<T>(labelActionFromText,
                   {{"kScoreVector", T::kScoreVector}, {"kLoadingCounter", T::kLoadingCounter},
                    {"kUnlockedCharactersCount", T::kUnlockedCharactersCount},
                    {"kAllCharactersCount", T::kAllCharactersCount}, {"kCustomVector", T::kCustomVector},
                    {"kStartSceneName", T::kStartSceneName}},
                   T::kOther);
    using N = KXAdNetworkName;
    // kNoAds has its own row and differs from the fallback, so an unrecognised network name reads
    // as kOther and not as a choice of no ads.
    expectTexts<N>(adNetworkNameFromText,
                   {{"kNoAds", N::kNoAds}, {"kAdMob", N::kAdMob}, {"kChartboost", N::kChartboost}, {"kVungle", N::kVungle},
                    {"kInMobi", N::kInMobi}, {"kRevMob", N::kRevMob}, {"kFacebook", N::kFacebook},
                    {"kAppLovin", N::kAppLovin}, {"kLeadBolt", N::kLeadBolt}, {"kHeyzap", N::kHeyzap},
                    {"kCustom", N::kCustom}},
                   N::kOther);
}

} // namespace
