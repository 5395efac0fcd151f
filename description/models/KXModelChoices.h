#pragma once

#include <string>

// The named text choices of object models, as enums. Each *FromText compares the exact text; a text
// that names no value gives the value the models treat as "any other text" (listed last).

// "Object Type" of a unit.
enum class KXUnitObjectType {
    kDecorationObjectType,
    kPlatformObjectType,
    kPhysicsObjectType,
    kEnemyObjectType,
    kBulletObjectType,
    kBulletCharacterObjectType,
    kWheelObjectType,
    kOther,
};
KXUnitObjectType unitObjectTypeFromText(const std::string& text);

// "Play Mode" of a path: anything but loop and ping-pong plays once.
enum class KXPathPlayMode { kPlayModeLoop, kPlayModePingPong, kPlayModeSingle };
KXPathPlayMode pathPlayModeFromText(const std::string& text);

// "Affected Asset" of a path: anything but characters and assets picks up all.
enum class KXPathAffectedAsset { kCharacter, kAssets, kAll };
KXPathAffectedAsset pathAffectedAssetFromText(const std::string& text);

// "Image Transition" of a path.
enum class KXPathImageTransition { kFlip, kNone };
KXPathImageTransition pathImageTransitionFromText(const std::string& text);

// "Sort Direction" of a group: gAxisX sorts by y, anything else by x.
enum class KXGroupSortDirection { gAxisX, kOther };
KXGroupSortDirection groupSortDirectionFromText(const std::string& text);

// "Sort Order" of a group: gSortAsc puts the greater coordinate first.
enum class KXGroupSortOrder { gSortAsc, kOther };
KXGroupSortOrder groupSortOrderFromText(const std::string& text);

// "Unlock Type" of an unlocker; any other text unlocks nothing.
enum class KXUnlockType { kCharacterUnlock, kButtonUnlock, kNone };
KXUnlockType unlockTypeFromText(const std::string& text);

// "Control Style" of a manipulator: anything but absolute is relative.
enum class KXManipulatorControlStyle { kControlStyleAbsolute, kControlStyleRelative };
KXManipulatorControlStyle manipulatorControlStyleFromText(const std::string& text);

// "Control Type" and "Active Axes" of the accelerometer.
struct KXAccelerometerSettings {
    // Anything but move leans the characters.
    enum class ControlType { kControlTypeMove, kControlTypeLean };
    // Anything but one axis uses both.
    enum class ActiveAxes { kActiveAxeX, kActiveAxeY, kBothAxes };
    static ControlType controlTypeFromText(const std::string& text);
    static ActiveAxes activeAxesFromText(const std::string& text);
};

// "Event Type" of an event observer; any other text watches nothing.
enum class KXEventObserverEventType {
    kGameOver,
    kTimeout,
    kScoreSessionDistance,
    kScoreSessionPoints,
    kScoreSessionCoins,
    kScoreTotalDistance,
    kScoreTotalPoints,
    kScoreTotalCoins,
    kScoreBestDistance,
    kScoreBestPoints,
    kScoreBestCoins,
    kLastScene,
    kSecondPlay,
    kRequestReview,
    kNone,
};
KXEventObserverEventType eventObserverEventTypeFromText(const std::string& text);

// "Affect operation" of a logic trigger; any other text changes nothing.
enum class KXLogicAffectOperation { kAdd, kMultiply, kReplace, kNone };
KXLogicAffectOperation logicAffectOperationFromText(const std::string& text);

// "Action" of a label; kCustomVector, kStartSceneName and any other text leave the built text.
enum class KXLabelAction {
    kScoreVector,
    kLoadingCounter,
    kUnlockedCharactersCount,
    kAllCharactersCount,
    kCustomVector,
    kStartSceneName,
    kOther,
};
KXLabelAction labelActionFromText(const std::string& text);

// The score a "kScoreVector" label shows, from its "World", "Score Type" and "Amount".
struct KXLabelScoreSelection {
    // "kCurrentWorld": the current scene's entry; "kGlobal": the global entry; any other text: the
    // entry of the scene of that name (worldName).
    enum class World { kCurrentWorld, kGlobal, kNamedWorld };
    // Any other text than distance or points counts coins.
    enum class ScoreType { kScoreDistance, kScorePoints, kCoins };
    // Any other text than best or total is the current value.
    enum class Amount { kScoreBest, kScoreTotal, kCurrent };

    World world = World::kCurrentWorld;
    std::string worldName;
    ScoreType scoreType = ScoreType::kCoins;
    Amount amount = Amount::kCurrent;

    static KXLabelScoreSelection fromTexts(const std::string& world, const std::string& scoreType,
                                           const std::string& amount);
};

// Ad network names; any other text has no adapter.
enum class KXAdNetworkName {
    kNoAds,
    kAdMob,
    kChartboost,
    kVungle,
    kInMobi,
    kRevMob,
    kFacebook,
    kAppLovin,
    kLeadBolt,
    kHeyzap,
    kCustom,
    kOther,
};
KXAdNetworkName adNetworkNameFromText(const std::string& text);
