/*
 * Turns the text choices stored in object models into enum values. Each function holds a static
 * table of accepted texts and passes it to choiceFromText, which returns the index of the first
 * exact match cast to the enum, or the fallback. So each table must list its texts in the
 * enumerators' order from 0, and the fallback is the enum's last value, which has no table entry.
 * A new choice therefore goes at the same position in both the enum and its table, ahead of the
 * fallback.
 */
#include "description/models/KXModelChoices.h"

#include "description/models/KXChoiceText.h"

KXUnitObjectType unitObjectTypeFromText(const std::string& text)
{
    // Position is the value: "kEnemyObjectType" sits at index 3 and becomes enumerator 3. Swapping
    // two entries still compiles but silently swaps their meanings.
    static const char* const kNames[] = {"kDecorationObjectType", "kPlatformObjectType", "kPhysicsObjectType", "kEnemyObjectType", "kBulletObjectType", "kBulletCharacterObjectType", "kWheelObjectType"};
    return choiceFromText(text, kNames, KXUnitObjectType::kOther);
}

KXPathPlayMode pathPlayModeFromText(const std::string& text)
{
    // "kPlayModeSingle" needs no entry, since it reaches the same value through the fallback, as
    // an empty text does.
    static const char* const kNames[] = {"kPlayModeLoop", "kPlayModePingPong"};
    return choiceFromText(text, kNames, KXPathPlayMode::kPlayModeSingle);
}

KXPathAffectedAsset pathAffectedAssetFromText(const std::string& text)
{
    static const char* const kNames[] = {"kCharacter", "kAssets"};
    return choiceFromText(text, kNames, KXPathAffectedAsset::kAll);
}

KXPathImageTransition pathImageTransitionFromText(const std::string& text)
{
    static const char* const kNames[] = {"kFlip"};
    return choiceFromText(text, kNames, KXPathImageTransition::kNone);
}

KXGroupSortDirection groupSortDirectionFromText(const std::string& text)
{
    static const char* const kNames[] = {"gAxisX"};
    return choiceFromText(text, kNames, KXGroupSortDirection::kOther);
}

KXGroupSortOrder groupSortOrderFromText(const std::string& text)
{
    static const char* const kNames[] = {"gSortAsc"};
    return choiceFromText(text, kNames, KXGroupSortOrder::kOther);
}

KXUnlockType unlockTypeFromText(const std::string& text)
{
    static const char* const kNames[] = {"kCharacterUnlock", "kButtonUnlock"};
    return choiceFromText(text, kNames, KXUnlockType::kNone);
}

KXManipulatorControlStyle manipulatorControlStyleFromText(const std::string& text)
{
    static const char* const kNames[] = {"kControlStyleAbsolute"};
    return choiceFromText(text, kNames, KXManipulatorControlStyle::kControlStyleRelative);
}

KXEventObserverEventType eventObserverEventTypeFromText(const std::string& text)
{
    // The longest table: "kScoreTotalDistance" is index 5 and "kRequestReview" index 13, leaving
    // 14 for kNone.
    static const char* const kNames[] = {"kGameOver", "kTimeout", "kScoreSessionDistance", "kScoreSessionPoints", "kScoreSessionCoins", "kScoreTotalDistance", "kScoreTotalPoints", "kScoreTotalCoins", "kScoreBestDistance", "kScoreBestPoints", "kScoreBestCoins", "kLastScene", "kSecondPlay", "kRequestReview"};
    return choiceFromText(text, kNames, KXEventObserverEventType::kNone);
}

KXLogicAffectOperation logicAffectOperationFromText(const std::string& text)
{
    static const char* const kNames[] = {"kAdd", "kMultiply", "kReplace"};
    return choiceFromText(text, kNames, KXLogicAffectOperation::kNone);
}

KXLabelAction labelActionFromText(const std::string& text)
{
    static const char* const kNames[] = {"kScoreVector", "kLoadingCounter", "kUnlockedCharactersCount", "kAllCharactersCount", "kCustomVector", "kStartSceneName"};
    return choiceFromText(text, kNames, KXLabelAction::kOther);
}

// Resolves the three texts independently, so an unknown one does not disturb the others. For
// example, "Level 2", "kScorePoints" and an empty amount give kNamedWorld with worldName "Level
// 2", kScorePoints and kCurrent.
KXLabelScoreSelection KXLabelScoreSelection::fromTexts(const std::string& world, const std::string& scoreType,
                                                       const std::string& amount)
{
    static const char* const kWorlds[] = {"kCurrentWorld", "kGlobal"};
    static const char* const kTypes[] = {"kScoreDistance", "kScorePoints"};
    static const char* const kAmounts[] = {"kScoreBest", "kScoreTotal"};
    KXLabelScoreSelection selection;
    selection.world = choiceFromText(world, kWorlds, World::kNamedWorld);
    // The fallback doubles as the sign that the text is a scene name, so the original text is
    // kept. An empty world also lands here, with an empty worldName; for the two keywords
    // worldName stays empty.
    if (selection.world == World::kNamedWorld) {
        selection.worldName = world;
    }
    selection.scoreType = choiceFromText(scoreType, kTypes, ScoreType::kCoins);
    selection.amount = choiceFromText(amount, kAmounts, Amount::kCurrent);
    return selection;
}

KXAdNetworkName adNetworkNameFromText(const std::string& text)
{
    // Case counts: "kAdmob" matches nothing and gives kOther, while "kAdMob" gives index 1.
    static const char* const kNames[] = {"kNoAds", "kAdMob", "kChartboost", "kVungle", "kInMobi", "kRevMob", "kFacebook", "kAppLovin", "kLeadBolt", "kHeyzap", "kCustom"};
    return choiceFromText(text, kNames, KXAdNetworkName::kOther);
}
KXAccelerometerSettings::ControlType KXAccelerometerSettings::controlTypeFromText(const std::string& text)
{
    static const char* const kNames[] = {"kControlTypeMove"};
    return choiceFromText(text, kNames, ControlType::kControlTypeLean);
}

KXAccelerometerSettings::ActiveAxes KXAccelerometerSettings::activeAxesFromText(const std::string& text)
{
    static const char* const kNames[] = {"kActiveAxeX", "kActiveAxeY"};
    return choiceFromText(text, kNames, ActiveAxes::kBothAxes);
}
