#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeTable.h"
#include "description/attributes/KXBaseAttributeEnum.h"
#include "description/store/KXModel.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

namespace sg {
class SGDictionary;
}

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeFrameEdgeState;
class KXAttributeKey;
class KXAttributeRect;
class KXAttributeSize;
class KXAttributeSprite;
class KXAttributeString;
class KXAttributeUInt;

// Attributes and plain values of the project-wide settings: orientation, screen adjustment, frame
// edges, texts, key bindings, the per-store values ("platformSpecificValues") and the default
// gameplay values. Never created by itself; its leaf is the single settings model.
class KXBaseModelGeneralSettings : public KXModel {
public:
    // Screen orientation: 0 portrait, 1 landscape; other values are kept as read.
    enum Orientation : std::int32_t { OrientationPortrait = 0, OrientationLandscape = 1 };
    // Fit of the design resolution: 0 cover, 1 fixed height, 2 fixed width, 3 automatic.
    enum ScreenAdjustment : std::int32_t {
        ScreenAdjustmentCover = 0,
        ScreenAdjustmentFixedHeight = 1,
        ScreenAdjustmentFixedWidth = 2,
        ScreenAdjustmentAutomatic = 3,
    };

    // "Orientation", stored under "enum".
    class KXAttributeOrientation : public KXBaseAttributeEnum<Orientation> {
        KX_ATTRIBUTE_CLASS(KXAttributeOrientation)

    public:
        KXAttributeOrientation(const std::string& name, KXAttributeOwner* owner, int flags = 0)
            : KXBaseAttributeEnum<Orientation>(name, owner, flags)
        {
        }
        KXAttributeOrientation(const std::string& name, KXAttributeOwner* owner, const KXAttributeOrientation& source)
            : KXBaseAttributeEnum<Orientation>(name, owner, source)
        {
        }
    };

    // "Screen Adjustment", stored under "enum".
    class KXAttributeScreenAdjustment : public KXBaseAttributeEnum<ScreenAdjustment> {
        KX_ATTRIBUTE_CLASS(KXAttributeScreenAdjustment)

    public:
        KXAttributeScreenAdjustment(const std::string& name, KXAttributeOwner* owner, int flags = 0)
            : KXBaseAttributeEnum<ScreenAdjustment>(name, owner, flags)
        {
        }
        KXAttributeScreenAdjustment(const std::string& name, KXAttributeOwner* owner,
                                    const KXAttributeScreenAdjustment& source)
            : KXBaseAttributeEnum<ScreenAdjustment>(name, owner, source)
        {
        }
    };

    // The default gameplay values: fixed defaults, changed only by the dictionary reader.
    struct GameplayValues {
        sg::SGPoint gravity{0.0f, -50.0f};
        sg::SGPoint moveSpeed{0.0f, 0.0f};
        sg::SGPoint bounceForce{0.0f, 0.0f};
        sg::SGPoint jump{0.0f, 5.0f};
        sg::SGPoint characterFriction{0.8f, 1.0f};
        float jumpTimeout = 0.25f;
        float jumpCounter = 0.0f;
        float jumpGroundThreshold = 0.01f;
        float leftLeanForce = 0.0f;
        float rightLeanForce = 0.0f;
        float simulationTimeScale = 1.0f;
        float friction = 0.0f;
        float velocityScale = 1.0f;
        float rotationScale = 1.0f;
        float restitution = 0.0f;
        float platformFriction = 1.0f;
        float scoreMultiplier = 0.0f;
        float backDeletionThreshold = 300.0f;
        float sidesDeletionThreshold = 550.0f;
        float gameSpeedMin = 3.0f;
        float gameSpeedMax = 10.0f;
        float gameSpeedIncrease = 0.1f;
        float gameSpeedCurrent = 3.0f;
        bool jumpFromGround = false;
        bool fixedRotation = false;
        bool fixedPosition = false;
        bool forcedMovement = true;
        bool autoImageDirection = false;
    };

    // The attributes with their defaults, an empty per-store dictionary and the gameplay defaults.
    explicit KXBaseModelGeneralSettings(const std::string& name);
    KXBaseModelGeneralSettings(const KXBaseModelGeneralSettings&) = delete;
    // Releases the per-store dictionary.
    ~KXBaseModelGeneralSettings() override;

    // The root's keys, "platformSpecificValues", then each store's value names and the store name.
    void registerKeys() override;
    // The root's map and "platformSpecificValues" (a map per store, also when there is none).
    void pack(KXMessagePackMap& map) override;
    // The root's values; a non-empty "platformSpecificValues" replaces every store at once (a
    // malformed one throws and keeps the stores held); then the id counter is raised to "Last ID".
    void unpack(const KXMessagePackMap& map) override;
    // The root's values, "platformSpecificValues" as given, the gameplay values whose "value" text is
    // not empty; then the id counter is raised to "Last ID".
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    // The root's dictionary plus the per-store dictionary; the gameplay values are not written.
    sg::SGDictionary* attributesDictionary() const override;

    const std::string& toolVersion() const;
    std::uint32_t lastId() const;
    Orientation orientation() const;
    ScreenAdjustment screenAdjustment() const;
    const std::string& scoreType() const;
    float gameAngleDirection() const;
    const sg::SGSize& designSize() const;
    const std::string& shareScreen() const;
    const std::string& resetText() const;
    const std::string& notEnoughCurrencyText() const;
    // Seeds the key stream of "Keys.pack"; empty until the settings entry has been read.
    const std::string& userId() const;

    // The value's text in the store; null without that store, empty when the store lacks the value
    // or holds no text under it. Lives as long as the dictionary entry.
    const char* platformSpecificValue(const std::string& store, const std::string& value) const;
    // The store's "bannersOrder" split at each ',' (no trimming; no empty last item).
    std::vector<std::string> bannersOrder(const std::string& store) const;
    sg::SGDictionary* platformSpecificValues() const { return m_platformSpecificValues; }

    const GameplayValues& gameplayValues() const { return m_gameplayValues; }

protected:
    KXAttributeString* m_toolVersion = nullptr;
    KXAttributeUInt* m_lastId = nullptr;
    KXAttributeOrientation* m_orientation = nullptr;
    KXAttributeFrameEdgeState* m_edge0 = nullptr;
    KXAttributeFrameEdgeState* m_edge1 = nullptr;
    KXAttributeFrameEdgeState* m_edge2 = nullptr;
    KXAttributeFrameEdgeState* m_edge3 = nullptr;
    KXAttributeScreenAdjustment* m_screenAdjustment = nullptr;
    KXAttributeFloat* m_gameAngleDirection = nullptr;
    KXAttributeBool* m_useEncryption = nullptr;
    KXAttributeRect* m_objectFrame = nullptr;
    KXAttributeSize* m_designSize = nullptr;
    KXAttributeString* m_scoreType = nullptr;
    KXAttributeString* m_shareScreen = nullptr;
    KXAttributeString* m_versionNumber = nullptr;
    KXAttributeString* m_applicationName = nullptr;
    KXAttributeString* m_comments = nullptr;
    KXAttributeString* m_resetText = nullptr;
    KXAttributeString* m_notEnoughCurrencyText = nullptr;
    KXAttributeString* m_buildDate = nullptr;
    KXAttributeString* m_userId = nullptr;
    KXAttributeSprite* m_icon = nullptr;
    KXAttributeKey* m_moveUpKey = nullptr;
    KXAttributeKey* m_moveDownKey = nullptr;
    KXAttributeKey* m_moveLeftKey = nullptr;
    KXAttributeKey* m_moveRightKey = nullptr;
    KXAttributeKey* m_motorCwKey = nullptr;
    KXAttributeKey* m_motorCcwKey = nullptr;
    KXAttributeKey* m_rotateLeftKey = nullptr;
    KXAttributeKey* m_rotateRightKey = nullptr;
    KXAttributeKey* m_shootKey = nullptr;
    KXAttributeKey* m_jumpKey = nullptr;

private:
    static const KXAttributeTable<KXBaseModelGeneralSettings>& attributeTable();

    sg::SGDictionary* m_platformSpecificValues = nullptr;
    GameplayValues m_gameplayValues;
};
