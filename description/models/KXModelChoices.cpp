#include "description/models/KXModelChoices.h"

#include <cstddef>

namespace {

// The value whose text is the given one; the fallback (the last value) for any other text.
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

KXUnitObjectType unitObjectTypeFromText(const std::string& text)
{
    static const char* const kNames[] = {"kDecorationObjectType", "kPlatformObjectType", "kPhysicsObjectType", "kEnemyObjectType", "kBulletObjectType", "kBulletCharacterObjectType", "kWheelObjectType"};
    return fromText(text, kNames, KXUnitObjectType::kOther);
}

KXPathPlayMode pathPlayModeFromText(const std::string& text)
{
    static const char* const kNames[] = {"kPlayModeLoop", "kPlayModePingPong"};
    return fromText(text, kNames, KXPathPlayMode::kPlayModeSingle);
}

KXPathAffectedAsset pathAffectedAssetFromText(const std::string& text)
{
    static const char* const kNames[] = {"kCharacter", "kAssets"};
    return fromText(text, kNames, KXPathAffectedAsset::kAll);
}

KXPathImageTransition pathImageTransitionFromText(const std::string& text)
{
    static const char* const kNames[] = {"kFlip"};
    return fromText(text, kNames, KXPathImageTransition::kNone);
}

KXGroupSortDirection groupSortDirectionFromText(const std::string& text)
{
    static const char* const kNames[] = {"gAxisX"};
    return fromText(text, kNames, KXGroupSortDirection::kOther);
}

KXGroupSortOrder groupSortOrderFromText(const std::string& text)
{
    static const char* const kNames[] = {"gSortAsc"};
    return fromText(text, kNames, KXGroupSortOrder::kOther);
}

KXUnlockType unlockTypeFromText(const std::string& text)
{
    static const char* const kNames[] = {"kCharacterUnlock", "kButtonUnlock"};
    return fromText(text, kNames, KXUnlockType::kNone);
}

KXManipulatorControlStyle manipulatorControlStyleFromText(const std::string& text)
{
    static const char* const kNames[] = {"kControlStyleAbsolute"};
    return fromText(text, kNames, KXManipulatorControlStyle::kControlStyleRelative);
}

KXEventObserverEventType eventObserverEventTypeFromText(const std::string& text)
{
    static const char* const kNames[] = {"kGameOver", "kTimeout", "kScoreSessionDistance", "kScoreSessionPoints", "kScoreSessionCoins", "kScoreTotalDistance", "kScoreTotalPoints", "kScoreTotalCoins", "kScoreBestDistance", "kScoreBestPoints", "kScoreBestCoins", "kLastScene", "kSecondPlay", "kRequestReview"};
    return fromText(text, kNames, KXEventObserverEventType::kNone);
}

KXLogicAffectOperation logicAffectOperationFromText(const std::string& text)
{
    static const char* const kNames[] = {"kAdd", "kMultiply", "kReplace"};
    return fromText(text, kNames, KXLogicAffectOperation::kNone);
}

KXLabelAction labelActionFromText(const std::string& text)
{
    static const char* const kNames[] = {"kScoreVector", "kLoadingCounter", "kUnlockedCharactersCount", "kAllCharactersCount", "kCustomVector", "kStartSceneName"};
    return fromText(text, kNames, KXLabelAction::kOther);
}

KXLabelScoreSelection KXLabelScoreSelection::fromTexts(const std::string& world, const std::string& scoreType,
                                                       const std::string& amount)
{
    static const char* const kWorlds[] = {"kCurrentWorld", "kGlobal"};
    static const char* const kTypes[] = {"kScoreDistance", "kScorePoints"};
    static const char* const kAmounts[] = {"kScoreBest", "kScoreTotal"};
    KXLabelScoreSelection selection;
    selection.world = fromText(world, kWorlds, World::kNamedWorld);
    if (selection.world == World::kNamedWorld) {
        selection.worldName = world;
    }
    selection.scoreType = fromText(scoreType, kTypes, ScoreType::kCoins);
    selection.amount = fromText(amount, kAmounts, Amount::kCurrent);
    return selection;
}

KXAdNetworkName adNetworkNameFromText(const std::string& text)
{
    static const char* const kNames[] = {"kNoAds", "kAdMob", "kChartboost", "kVungle", "kInMobi", "kRevMob", "kFacebook", "kAppLovin", "kLeadBolt", "kHeyzap", "kCustom"};
    return fromText(text, kNames, KXAdNetworkName::kOther);
}
KXAccelerometerSettings::ControlType KXAccelerometerSettings::controlTypeFromText(const std::string& text)
{
    static const char* const kNames[] = {"kControlTypeMove"};
    return fromText(text, kNames, ControlType::kControlTypeLean);
}

KXAccelerometerSettings::ActiveAxes KXAccelerometerSettings::activeAxesFromText(const std::string& text)
{
    static const char* const kNames[] = {"kActiveAxeX", "kActiveAxeY"};
    return fromText(text, kNames, ActiveAxes::kBothAxes);
}
