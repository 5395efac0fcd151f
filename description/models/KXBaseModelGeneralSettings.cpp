/*
 * Holds the project-wide settings in three forms: attributes created from a shared table, a
 * reference-counted dictionary of per-store texts, and a plain struct of gameplay values. The
 * msgpack path runs registerKeys, pack and unpack, and covers the attributes through KXModel and
 * the store texts here. The dictionary path, initWithDictionary, also fills the gameplay struct.
 * Both reading paths finish by reporting the last id to the model controller, which needs the
 * attributes to have been read first. The store dictionary is never null between construction and
 * destruction, and the methods use it without a check.
 */
#include "description/models/KXBaseModelGeneralSettings.h"

#include <msgpack.hpp>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeFrameEdgeState.h"
#include "description/attributes/KXAttributeKey.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/attributes/KXAttributeSize.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeUInt.h"
#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/models/KXModelHelpers.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictElement.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

namespace {

using Settings = KXBaseModelGeneralSettings;
using Gameplay = KXBaseModelGeneralSettings::GameplayValues;

// designSize returns a reference, so its fallback must be an object that outlives the call.
const sg::SGSize kZeroSize;
const char* const kPlatformSpecificValues = "platformSpecificValues";

// Ties a dictionary key to the struct member it fills, so that a loop can replace one branch per
// value. The float and bool variants below work the same way.
struct PointValue {
    const char* key;
    sg::SGPoint Gameplay::*member;
};
struct FloatValue {
    const char* key;
    float Gameplay::*member;
};
struct BoolValue {
    const char* key;
    bool Gameplay::*member;
};

// The keys are looked up exactly as spelled, spaces and capitals included. A new gameplay value
// needs a row in the table of its type, or initWithDictionary will leave it at its default.
const PointValue kPointValues[] = {
    {"Gravity", &Gameplay::gravity},
    {"Move Speed", &Gameplay::moveSpeed},
    {"Bounce Force", &Gameplay::bounceForce},
    {"Jump", &Gameplay::jump},
    {"Character Friction", &Gameplay::characterFriction},
};
const FloatValue kFloatValues[] = {
    {"Jump Timeout", &Gameplay::jumpTimeout},
    {"Jump Counter", &Gameplay::jumpCounter},
    {"Jump Ground Threshold", &Gameplay::jumpGroundThreshold},
    {"Left Lean Force", &Gameplay::leftLeanForce},
    {"Right Lean Force", &Gameplay::rightLeanForce},
    {"Simulation Time Scale", &Gameplay::simulationTimeScale},
    {"Friction", &Gameplay::friction},
    {"Velocity Scale", &Gameplay::velocityScale},
    {"Rotation Scale", &Gameplay::rotationScale},
    {"Restitution", &Gameplay::restitution},
    {"Platform Friction", &Gameplay::platformFriction},
    {"Score Multiplier", &Gameplay::scoreMultiplier},
    {"Back Deletion Threshold", &Gameplay::backDeletionThreshold},
    {"Sides Deletion Threshold", &Gameplay::sidesDeletionThreshold},
    {"Game Speed Min", &Gameplay::gameSpeedMin},
    {"Game Speed Max", &Gameplay::gameSpeedMax},
    {"Game Speed Increase", &Gameplay::gameSpeedIncrease},
    {"Game Speed Current", &Gameplay::gameSpeedCurrent},
};
const BoolValue kBoolValues[] = {
    {"Jump From Ground", &Gameplay::jumpFromGround},
    {"Fixed Rotation", &Gameplay::fixedRotation},
    {"Fixed Position", &Gameplay::fixedPosition},
    {"Forced Movement", &Gameplay::forcedMovement},
    {"Auto Image Direction", &Gameplay::autoImageDirection},
};

// The non-empty "value" text of the key's dictionary, or null.
const sg::SGString* gameplayText(sg::SGDictionary* dictionary, const char* key)
{
    // The cast gives null both for a missing key and for an object of another type, so one test
    // covers both.
    auto* entry = dynamic_cast<sg::SGDictionary*>(dictionary->objectForKey(key));
    if (entry == nullptr) {
        return nullptr;
    }
    auto* text = dynamic_cast<sg::SGString*>(entry->objectForKey("value"));
    // Empty text counts as absent, so the caller keeps the value it has instead of parsing nothing
    // into it. The pointer is borrowed from the dictionary and is not retained here.
    return text != nullptr && text->length() != 0 ? text : nullptr;
}

// The per-store values of a "platformSpecificValues" map: store name to a dictionary of value name
// to text. Throws msgpack's type error for a malformed entry and std::out_of_range for a key id
// without a name; the caller owns the result.
sg::SGDictionary* readStores(const KXMessagePackMap& stores)
{
    // Made with new, so this function holds a reference that it must either hand to the caller or
    // release.
    sg::SGDictionary* result = new sg::SGDictionary();
    try {
        for (const auto& store : stores.entries()) {
            // Throws if the store's value is not a map, which abandons the stores read so far as
            // well.
            const KXMessagePackMap values = KXMessagePackMap::fromObject(store.second);
            sg::SGDictionary* inner = sg::SGDictionary::create();
            for (const auto& value : values.entries()) {
                std::string text;
                fromMsgpack(value.second, text);
                // Keys arrive as numeric ids and are turned back into names, so the key names must
                // be available before this runs.
                inner->setObject(sg::SGString::create(text), KXMessagePackKeys::keyName(value.first));
            }
            result->setObject(inner, KXMessagePackKeys::keyName(store.first));
        }
    } catch (...) {
        // Drops the partly filled result before passing the exception on, since the caller never
        // receives a pointer to release.
        result->release();
        throw;
    }
    return result;
}

} // namespace

const KXAttributeTable<KXBaseModelGeneralSettings>& KXBaseModelGeneralSettings::attributeTable()
{
    // Built once, on the first call, and shared by all instances: the rows hold pointers to
    // members, not to one object's fields. Each row pairs a member with its attribute name;
    // value() supplies a default and then() a step to run on the attribute, used here to keep the
    // icon out of the atlas.
    static const KXAttributeTable<KXBaseModelGeneralSettings> table = {
        kxAttribute(&Settings::m_toolVersion, "QV Version"),
        kxAttribute(&Settings::m_lastId, "Last ID"),
        kxAttribute(&Settings::m_orientation, "Orientation"),
        kxAttribute(&Settings::m_edge0, "Edge 0"),
        kxAttribute(&Settings::m_edge1, "Edge 1"),
        kxAttribute(&Settings::m_edge2, "Edge 2"),
        kxAttribute(&Settings::m_edge3, "Edge 3"),
        kxAttribute(&Settings::m_screenAdjustment, "Screen Adjustment"),
        kxAttribute(&Settings::m_gameAngleDirection, "Game Angle Direction"),
        kxAttribute(&Settings::m_useEncryption, "Use Encryption"),
        kxAttribute(&Settings::m_objectFrame, "Object Frame"),
        kxAttribute(&Settings::m_designSize, "Design Size"),
        kxAttribute(&Settings::m_scoreType, "Score Type"),
        kxAttribute(&Settings::m_shareScreen, "Share Screen").value("Game Field Screen"),
        kxAttribute(&Settings::m_versionNumber, "Version Number").value("1.0"),
        kxAttribute(&Settings::m_applicationName, "Application Name").value("Untitled"),
        kxAttribute(&Settings::m_comments, "Comments").value("add comments here"),
        kxAttribute(&Settings::m_resetText, "Reset text")
            .value("PLEASE NOTE:  You are about to reset all your game progress and start completely over.  "
                   "Are you sure you want to do that?"),
        kxAttribute(&Settings::m_notEnoughCurrencyText, "Not Enough Currency Text")
            .value("Sorry, you don't have enough currency!"),
        kxAttribute(&Settings::m_buildDate, "Build Date"),
        kxAttribute(&Settings::m_userId, "User ID"),
        kxAttribute(&Settings::m_icon, "Icon").then([](KXAttributeSprite& icon) { icon.setExcludedFromAtlas(true); }),
        kxAttribute(&Settings::m_moveUpKey, "Move Up Key").value(0x1000013),
        kxAttribute(&Settings::m_moveDownKey, "Move Down Key").value(0x1000015),
        kxAttribute(&Settings::m_moveLeftKey, "Move Left Key").value(0x1000012),
        kxAttribute(&Settings::m_moveRightKey, "Move Right Key").value(0x1000014),
        kxAttribute(&Settings::m_motorCwKey, "Motor CW Key").value('X'),
        kxAttribute(&Settings::m_motorCcwKey, "Motor CCW Key").value('Z'),
        kxAttribute(&Settings::m_rotateLeftKey, "Rotate Left Key").value(','),
        kxAttribute(&Settings::m_rotateRightKey, "Rotate Right Key").value('.'),
        kxAttribute(&Settings::m_shootKey, "Shoot Key").value(' '),
        kxAttribute(&Settings::m_jumpKey, "Jump Key").value('J'),
    };
    return table;
}

KXBaseModelGeneralSettings::KXBaseModelGeneralSettings(const std::string& name)
    : KXModel(name)
    , m_platformSpecificValues(new sg::SGDictionary())
{
    // Has to run in the body: the member pointers' null initialisers are applied before it and
    // would otherwise wipe out what it stores.
    attributeTable().create(*this);
}

KXBaseModelGeneralSettings::~KXBaseModelGeneralSettings()
{
    if (m_platformSpecificValues != nullptr) {
        m_platformSpecificValues->release();
        m_platformSpecificValues = nullptr;
    }
}

// Serialisation

void KXBaseModelGeneralSettings::registerKeys()
{
    KXModel::registerKeys();
    // The names collected here must cover those that pack writes. For a store "A" holding
    // "bannersOrder", this collects "platformSpecificValues", "bannersOrder" and "A". Change both
    // methods together.
    KXMessagePackKeys::collectKey(kPlatformSpecificValues);
    for (sg::SGDictElement* store = m_platformSpecificValues->firstElement(); store != nullptr;
         store = store->nextElement()) {
        // A store whose object is not a dictionary has no value names to add, but its own name is
        // still collected because pack writes it.
        if (auto* values = dynamic_cast<sg::SGDictionary*>(store->getObject())) {
            for (sg::SGDictElement* value = values->firstElement(); value != nullptr; value = value->nextElement()) {
                KXMessagePackKeys::collectKey(value->getStrKey());
            }
        }
        KXMessagePackKeys::collectKey(store->getStrKey());
    }
}

void KXBaseModelGeneralSettings::pack(KXMessagePackMap& map)
{
    KXModel::pack(map);
    // The nested maps use the outer map's zone, so their contents live as long as the map they are
    // put into.
    KXMessagePackMap stores(map.zone());
    for (sg::SGDictElement* store = m_platformSpecificValues->firstElement(); store != nullptr;
         store = store->nextElement()) {
        KXMessagePackMap inner(map.zone());
        // A store that is not a dictionary is written as an empty map, and a value that is not a
        // string is left out.
        if (auto* values = dynamic_cast<sg::SGDictionary*>(store->getObject())) {
            for (sg::SGDictElement* value = values->firstElement(); value != nullptr; value = value->nextElement()) {
                if (auto* text = dynamic_cast<sg::SGString*>(value->getObject())) {
                    inner.put(value->getStrKey(), text->getCString());
                }
            }
        }
        stores.put(store->getStrKey(), inner);
    }
    // Written even when there are no stores. unpack ignores an empty map, so reading such data
    // back does not clear stores that are already held.
    map.put(kPlatformSpecificValues, stores);
}

void KXBaseModelGeneralSettings::unpack(const KXMessagePackMap& map)
{
    // Must come first: it reads the attributes, among them the last id used at the end.
    KXModel::unpack(map);
    KXMessagePackMap stores;
    if (map.get(kPlatformSpecificValues, stores) && !stores.empty()) {
        // Read whole before anything is replaced, so a malformed map keeps the stores held.
        sg::SGDictionary* replacement = readStores(stores);
        m_platformSpecificValues->release();
        // Takes over the reference that readStores created, so no retain is needed.
        m_platformSpecificValues = replacement;
    }
    // Keeps the controller's id counter from falling behind the ids already used in the loaded
    // project.
    KXModelController::shared()->noteModelId(lastId());
}

void KXBaseModelGeneralSettings::initWithDictionary(sg::SGDictionary* dictionary)
{
    KXModel::initWithDictionary(dictionary);
    // Checked after the base call, so the base class sees a null dictionary too; nothing below
    // runs for one, including the id update.
    if (dictionary == nullptr) {
        return;
    }
    if (auto* stores = dynamic_cast<sg::SGDictionary*>(dictionary->objectForKey(kPlatformSpecificValues))) {
        // Retained before the old one is released: if both are the same dictionary, the reverse
        // order could destroy it. The dictionary is shared with the caller's data, not copied.
        stores->retain();
        m_platformSpecificValues->release();
        m_platformSpecificValues = stores;
    }
    for (const PointValue& entry : kPointValues) {
        if (const sg::SGString* text = gameplayText(dictionary, entry.key)) {
            // The member access in entry.member binds tighter than the .* operator, so no brackets
            // are needed. A key that is missing leaves the current value, which after an earlier
            // call may no longer be the default.
            m_gameplayValues.*entry.member = text->pointValue();
        }
    }
    for (const FloatValue& entry : kFloatValues) {
        if (const sg::SGString* text = gameplayText(dictionary, entry.key)) {
            // For example, "Jump Timeout" mapped to a dictionary whose "value" is "0.5" changes
            // jumpTimeout from 0.25 to 0.5.
            m_gameplayValues.*entry.member = text->floatValue();
        }
    }
    for (const BoolValue& entry : kBoolValues) {
        if (const sg::SGString* text = gameplayText(dictionary, entry.key)) {
            m_gameplayValues.*entry.member = text->boolValue();
        }
    }
    KXModelController::shared()->noteModelId(lastId());
}

sg::SGDictionary* KXBaseModelGeneralSettings::attributesDictionary() const
{
    sg::SGDictionary* dictionary = KXModel::attributesDictionary();
    // Hands over the held dictionary itself, so the result is not an independent snapshot of the
    // stores.
    dictionary->setObject(m_platformSpecificValues, kPlatformSpecificValues);
    return dictionary;
}

// Values

const std::string& KXBaseModelGeneralSettings::toolVersion() const
{
    return kxTextOf(m_toolVersion);
}

std::uint32_t KXBaseModelGeneralSettings::lastId() const
{
    return kxValueOr(m_lastId, 0);
}

KXBaseModelGeneralSettings::Orientation KXBaseModelGeneralSettings::orientation() const
{
    // The stored number may lie outside the two named enumerators, so callers should not assume
    // that anything but portrait is landscape.
    return m_orientation != nullptr ? m_orientation->value() : OrientationPortrait;
}

KXBaseModelGeneralSettings::ScreenAdjustment KXBaseModelGeneralSettings::screenAdjustment() const
{
    return m_screenAdjustment != nullptr ? m_screenAdjustment->value() : ScreenAdjustmentCover;
}

const std::string& KXBaseModelGeneralSettings::scoreType() const
{
    return kxTextOf(m_scoreType);
}

float KXBaseModelGeneralSettings::gameAngleDirection() const
{
    return kxValueOr(m_gameAngleDirection, 0.0f);
}

const sg::SGSize& KXBaseModelGeneralSettings::designSize() const
{
    return m_designSize != nullptr ? m_designSize->value() : kZeroSize;
}

const std::string& KXBaseModelGeneralSettings::shareScreen() const
{
    return kxTextOf(m_shareScreen);
}

const std::string& KXBaseModelGeneralSettings::resetText() const
{
    return kxTextOf(m_resetText);
}

const std::string& KXBaseModelGeneralSettings::notEnoughCurrencyText() const
{
    return kxTextOf(m_notEnoughCurrencyText);
}

const std::string& KXBaseModelGeneralSettings::userId() const
{
    return kxTextOf(m_userId);
}

// Per-store values

const char* KXBaseModelGeneralSettings::platformSpecificValue(const std::string& store, const std::string& value) const
{
    // An unknown store and an entry that is not a dictionary both end in null.
    auto* values = dynamic_cast<sg::SGDictionary*>(m_platformSpecificValues->objectForKey(store));
    if (values == nullptr) {
        return nullptr;
    }
    auto* text = dynamic_cast<sg::SGString*>(values->objectForKey(value));
    // The empty literal has static lifetime, while a real text stays valid only as long as its
    // string object. Callers must test for null before building a std::string, as bannersOrder
    // does.
    return text != nullptr ? text->getCString() : "";
}

std::vector<std::string> KXBaseModelGeneralSettings::bannersOrder(const std::string& store) const
{
    std::vector<std::string> items;
    const char* text = platformSpecificValue(store, "bannersOrder");
    if (text == nullptr) {
        return items;
    }
    const std::string order(text);
    std::string::size_type start = 0;
    // The text "a,,b," gives "a", "" and "b": the double comma yields an empty item, but after the
    // last comma start equals the size and the loop ends. Empty text never enters the loop, so it
    // gives an empty list, just like an unknown store.
    while (start < order.size()) {
        const std::string::size_type comma = order.find(',', start);
        if (comma == std::string::npos) {
            // No comma is left, so the rest of the text is the last item.
            items.push_back(order.substr(start));
            break;
        }
        items.push_back(order.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}
