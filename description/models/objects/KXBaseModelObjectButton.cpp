/*
 * Describes a button: its images and sounds, where it leads back to, how often its action is due
 * and whether an animation presses it. The back targets are resolved by searching the registered
 * nodes for a screen with a matching key. The interval logic shares a counter and a used flag:
 * resetInterval starts them, countIntervalShowing is called for each attempt, isIntervalDue then
 * asks without changing anything, and markIntervalUsed closes the attempt.
 */
#include "description/models/objects/KXBaseModelObjectButton.h"

#include <climits>
#include <vector>

#include "description/attributes/KXAnimationCurve.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeKey.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "description/models/screens/KXNodeUIStart.h"
#include "description/store/KXModelController.h"

namespace {

using Button = KXBaseModelObjectButton;

// The "Key" of a node's screen: its first child that is a screen model (a world counts as one).
bool nodeScreenHasKey(const KXModel& node, const std::string& key)
{
    // The first screen child decides the answer; later screens of the same node are not looked at.
    for (const KXModel::Pointer& child : node.children()) {
        if (!child->isKindOf(KXModelScreen::staticType())) {
            continue;
        }
        // The cast gives null both for a missing attribute and for one of another class, and
        // either counts as no match.
        const auto* attribute = dynamic_cast<const KXAttributeString*>(child->attribute("Key"));
        return attribute != nullptr && attribute->value() == key;
    }
    return false;
}

// Whether some registered node of one of the classes has a screen with that "Key".
bool anyNodeHasKey(const std::vector<KXTypeId>& nodeClasses, const std::string& key)
{
    for (KXTypeId type : nodeClasses) {
        // Searches the registered models on every call, so the answer follows screens that are
        // added or given a new key.
        for (const KXModel::Pointer& node : KXModelController::shared()->getModels(type)) {
            if (nodeScreenHasKey(*node, key)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

const KXAttributeTable<KXBaseModelObjectButton>& KXBaseModelObjectButton::attributeTable()
{
    // The selected image is placed relative to "Image", which is not in this table, so the base
    // part has to be set up first. "Block Touch" starts as true.
    static const KXAttributeTable<KXBaseModelObjectButton> table = {
        kxAttribute(&Button::m_imageSelected, "Image Selected").then(kxInsertAfter("Image")),
        kxAttribute(&Button::m_action, "Action"),
        kxAttribute(&Button::m_interval, "Interval"),
        kxAttribute(&Button::m_backTo, "Back To"),
        kxAttribute(&Button::m_backToWorld, "Back To World"),
        kxAttribute(&Button::m_clickSound, "Click Sound"),
        kxAttribute(&Button::m_releaseSound, "Release Sound"),
        kxAttribute(&Button::m_blockTouch, "Block Touch").value(true),
        kxAttribute(&Button::m_keyboardKey, "Keyboard Key"),
        kxAttribute(&Button::m_touchEmulation, "Touch Emulation").range(-1.0f, 1.0f),
    };
    return table;
}

KXBaseModelObjectButton::KXBaseModelObjectButton(const std::string& name)
    : KXModelObjectImage(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectButton::KXBaseModelObjectButton(const KXBaseModelObjectButton& source)
    : KXModelObjectImage(source)
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelObjectButton::imageSelected() const
{
    return m_imageSelected != nullptr ? m_imageSelected->spriteContainer() : std::shared_ptr<KXModelSpriteContainer>();
}

std::shared_ptr<KXModelSound> KXBaseModelObjectButton::clickSound() const
{
    return kxModelOf(m_clickSound);
}

std::shared_ptr<KXModelSound> KXBaseModelObjectButton::releaseSound() const
{
    return kxModelOf(m_releaseSound);
}

const std::string& KXBaseModelObjectButton::action() const
{
    return kxTextOf(m_action);
}

float KXBaseModelObjectButton::interval() const
{
    return kxValueOr(m_interval, 0.0f);
}

bool KXBaseModelObjectButton::blockTouch() const
{
    return kxValueOr(m_blockTouch, false);
}

int KXBaseModelObjectButton::keyboardKey() const
{
    return kxValueOr(m_keyboardKey, 0);
}

float KXBaseModelObjectButton::touchEmulation() const
{
    return kxValueOr(m_touchEmulation, 0.0f);
}

const std::string& KXBaseModelObjectButton::backTo() const
{
    return kxTextOf(m_backTo);
}

const std::string& KXBaseModelObjectButton::backToWorldKey() const
{
    return kxTextOf(m_backToWorld);
}

std::string KXBaseModelObjectButton::backToWorld() const
{
    // An explicit world key wins and is returned without checking that such a world exists.
    if (!backToWorldKey().empty()) {
        return backToWorldKey();
    }
    // Without a world key, "Back To" may name a world or a UI screen, and the kind of node that
    // holds the key decides.
    if (anyNodeHasKey({KXNodeScene::staticType()}, backTo())) {
        return backTo();
    }
    return std::string();
}

std::string KXBaseModelObjectButton::backToUi() const
{
    // With both set, "Back To" can only mean the UI screen, so no search is made. For "Back To
    // World" = "w1" and "Back To" = "menu", backToWorld answers "w1" and this answers "menu".
    if (!backToWorldKey().empty()) {
        return backTo();
    }
    // An unknown key gives an empty string here and in backToWorld. A key found on both kinds of
    // node is answered by both.
    if (anyNodeHasKey({KXNodeUI::staticType(), KXNodeUIStart::staticType()}, backTo())) {
        return backTo();
    }
    return std::string();
}

void KXBaseModelObjectButton::resetInterval()
{
    // The fraction is dropped and large values saturate, so 3.7 starts the counter at 3.
    m_intervalCounter = kxSaturatingCast<int>(interval());
    m_intervalUsed = false;
}

void KXBaseModelObjectButton::countIntervalShowing()
{
    // The counter runs on below zero; stopping at INT_MIN avoids signed overflow.
    if (m_intervalCounter > INT_MIN) {
        --m_intervalCounter;
    }
    // A new attempt may be due again, whatever happened in the one before.
    m_intervalUsed = false;
}

void KXBaseModelObjectButton::markIntervalUsed()
{
    // From here isIntervalDue answers false until the next count or reset.
    m_intervalUsed = true;
}

// Every attempt counts down first, so "Interval" n >= 2 builds on the attempts n - 1, 2n - 1, ...;
// 1 and anything not above 0 on every attempt; a value between 0 and 1 (n = 0) only while the
// counter is 1, which never happens after an attempt.
bool KXBaseModelObjectButton::isIntervalDue() const
{
    if (m_intervalUsed) {
        return false;
    }
    const float value = interval();
    // Written as a negation so that NaN also takes this branch and is due on every attempt.
    if (!(value > 0.0f)) {
        return true;
    }
    const long long n = kxSaturatingCast<int>(value);
    // Has to come before the remainder below, which would divide by zero.
    if (n == 0) {
        return m_intervalCounter == 1;
    }
    // With interval 3 the counter starts at 3. Attempt 1 leaves 2, and 1 % 3 is not 0; attempt 2
    // leaves 1, and 0 % 3 is 0, so it is due; attempt 5 leaves -2, and -3 % 3 is 0 again. The
    // wider type keeps the subtraction from overflowing at INT_MIN.
    return (static_cast<long long>(m_intervalCounter) - 1) % n == 0;
}

bool KXBaseModelObjectButton::isTouchEmulationPressed(std::int32_t state, float time) const
{
    if (m_touchEmulation == nullptr) {
        return false;
    }
    float value = m_touchEmulation->value();
    // Without a curve for this state the stored value alone decides.
    if (const KXAnimationCurve* curve = m_touchEmulation->curve(state)) {
        value += curve->value(time);
    }
    // The sum is compared without clamping: 0.2 plus a curve value of 0.4 is pressed, 0.7 plus
    // -0.3 is not.
    return value >= 0.5f;
}
