/*
 * Turns presses from keys and control buttons into game actions, and routes raw key events to the
 * screen in front. Codes that can be held go through the holder list, so an action starts with its
 * first holder and ends with its last, while other codes act at once. An applied action first
 * updates characters or motors, then calls the subscribers, then triggers the action objects. The
 * newest controller is the current one and alone handles keys; the key button registry and the
 * hooks are shared by all controllers.
 */
#include "player/objects/KXPInputController.h"

#include <algorithm>
#include <utility>

#include <box2d/box2d.h>

#include "description/models/objects/KXModelLinker.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/input/SGKeypadDispatcher.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPInputKeyTarget.h"
#include "player/progress/KXPChoices.h"

namespace {

KXPInputController* g_current = nullptr;
// Counts upwards for each new controller, so an old serial does not match a later controller the
// way a reused address could.
std::uint64_t g_nextSerial = 1;
std::map<std::uint64_t, KXPInputController*>& livingControllers()
{
    static std::map<std::uint64_t, KXPInputController*> controllers;
    return controllers;
}
std::map<int, std::vector<KXPObjectButton*>>& keyButtonRegistry()
{
    static std::map<int, std::vector<KXPObjectButton*>> registry;
    return registry;
}
KXPInputController::KeyTargetHook g_keyTargetHook = nullptr;
// The key whose keypad code is being delivered (KXPInputController::DeliveredKey); null between keys.
const sg::SGPressRecord::Holder* g_deliveredKey = nullptr;
KXPInputController::SenderModelIdHook g_senderModelIdHook = nullptr;

// Gives null until a hook is installed, so callers must check the result. They ask again after
// handing control to a screen, since that may bring another one to the front.
KXPInputKeyTarget* currentKeyTarget()
{
    return g_keyTargetHook ? g_keyTargetHook() : nullptr;
}

} // namespace

// A new controller takes over as the current one even if another still lives. The older one stays
// findable by its serial, but its key handlers return early from then on.
KXPInputController::KXPInputController()
    : m_characters(new sg::SGArray())
    , m_serial(g_nextSerial++)
{
    livingControllers()[m_serial] = this;
    g_current = this;
    installObjectHooks();
}

KXPInputController::~KXPInputController()
{
    playerLog("KXPInputController - deallocated");
    livingControllers().erase(m_serial);
    // A newer controller may have taken over already; clearing the pointer regardless would lose
    // that one.
    if (g_current == this) {
        g_current = nullptr;
    }
    m_characters->removeAllObjects();
    m_characters->release();
    m_characters = nullptr;
    clearControlActions();
}

KXPInputController* KXPInputController::shared()
{
    if (!g_current) {
        // The constructor sets g_current, which is what gets returned below. Only a controller
        // made here is added to the keypad dispatcher, and the flag tells purge() whether there is
        // a registration to undo.
        auto* controller = new KXPInputController();
        if (sg::SGKeypadDispatcher* keypad = sg::SGDirector::sharedDirector()->getKeypadDispatcher()) {
            keypad->addDelegate(controller);
            controller->m_keypadRegistered = true;
        }
    }
    return g_current;
}

KXPInputController* KXPInputController::current()
{
    return g_current;
}

void KXPInputController::purge()
{
    KXPInputController* controller = g_current;
    if (!controller) {
        return;
    }
    // Cleared before the removal and the release, so code that runs during them no longer finds
    // this controller as the current one. The final release gives up the reference from creation;
    // if someone else retains the controller, living() still finds it.
    g_current = nullptr;
    if (controller->m_keypadRegistered) {
        controller->m_keypadRegistered = false;
        // The dispatcher holds a reference of its own.
        if (sg::SGKeypadDispatcher* keypad = sg::SGDirector::sharedDirector()->getKeypadDispatcher()) {
            keypad->removeDelegate(controller);
        }
    }
    controller->release();
}

// Lets a caller keep a number instead of a pointer and learn whether that controller still exists;
// the answer is null once its destructor has begun.
KXPInputController* KXPInputController::living(std::uint64_t serial)
{
    const auto found = livingControllers().find(serial);
    return found == livingControllers().end() ? nullptr : found->second;
}

// ---- Actions ----

void KXPInputController::actionPressed(int code, sg::SGObject* sender)
{
    // The default holder is the unnamed one: repeated presses add holds, and one release takes
    // them all out.
    pressAction(code, sender, ActionHolder());
}

void KXPInputController::actionReleased(int code, sg::SGObject* sender)
{
    releaseAction(code, sender, ActionHolder());
}

// Presses are ignored while disabled. For a held code only the first holder runs the full action;
// a further one just refreshes the sums. With a key and a button both holding move right, the
// subscribers are called once, but moveDirection() gives x = 2.
void KXPInputController::pressAction(int code, sg::SGObject* sender, const ActionHolder& holder)
{
    if (!m_enabled) {
        return;
    }
    if (!isHeldCode(code)) {
        applyAction(code, sender, true);
        return;
    }
    const bool first = m_holders.hold(code, holder);
    // Must come before either call below, because the direction and the motor speeds are computed
    // from m_pressedCodes and not from the holders.
    syncPressedCodes();
    if (first) {
        applyAction(code, sender, true);
    } else {
        applyHoldCount(code);
    }
}

void KXPInputController::releaseAction(int code, sg::SGObject* sender, const ActionHolder& holder)
{
    if (!isHeldCode(code)) {
        if (m_enabled) {
            applyAction(code, sender, false);
        }
        return;
    }
    // A hold is only taken while enabled, so the press it ends was heard: its release is sent even
    // while disabled (a hold whose release went unheard would keep the action from every later
    // holder, and its subscribers and spawners on). Nobody holding, nothing was heard: nothing.
    switch (m_holders.letGo(code, holder)) {
    case KXPInputActionHolders::LetGo::Ended:
        syncPressedCodes();
        applyAction(code, sender, false);
        break;
    // Also reached when this holder had no hold of its own; the sums then come out unchanged.
    case KXPInputActionHolders::LetGo::StillHeld:
        syncPressedCodes();
        applyHoldCount(code);
        break;
    case KXPInputActionHolders::LetGo::NotHeld:
        break;
    }
}

// Ends the action however many holders it has, and while disabled too. When those holders let go
// later they get NotHeld, so the release is not sent a second time.
void KXPInputController::endAction(int code)
{
    if (m_holders.end(code)) {
        syncPressedCodes();
        applyAction(code, nullptr, false);
    }
}

void KXPInputController::endHeldActions()
{
    // In press order, each code once: a code held twice ends at its first hold's place.
    std::vector<int> codes;
    for (const int code : m_holders.heldCodes()) {
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
            codes.push_back(code);
        }
    }
    // Works from the collected list because endAction() changes the holds. A code that a
    // subscriber has ended in the meantime has no holds left, and its turn does nothing.
    for (const int code : codes) {
        endAction(code);
    }
}

// Relies on the enum's numbering: 1 to 10 can be held, 11 to 16 act at once. A new code's number
// therefore decides which way it is handled.
bool KXPInputController::isHeldCode(int code)
{
    return code >= KXPInputActionMoveUp && code <= KXPInputActionMotorCCW;
}

void KXPInputController::applyHoldCount(int code)
{
    switch (code) {
    case KXPInputActionMoveUp:
    case KXPInputActionMoveDown:
    case KXPInputActionMoveRight:
    case KXPInputActionMoveLeft:
        applyMoveDirection();
        break;
    case KXPInputActionMotorCW:
    case KXPInputActionMotorCCW:
        updateMotorSpeeds();
        break;
    // Jump, the rotations and the shot are simply on or off, so a second holder changes nothing.
    default:
        break;
    }
}

// True for codes 1 to 4, 9 and 10. It must agree with the cases in applyHoldCount(): a code
// accepted here but missing there would have no effect on characters or motors.
bool KXPInputController::sumsPerHold(int code)
{
    return (code >= KXPInputActionMoveUp && code <= KXPInputActionMoveLeft) || code == KXPInputActionMotorCW ||
           code == KXPInputActionMotorCCW;
}

// Rebuilds the list from the holders, so it cannot drift from them. Repeats are kept on purpose:
// holds of right, jump, right give 3, 3, and each entry counts in the sums.
void KXPInputController::syncPressedCodes()
{
    m_pressedCodes.clear();
    for (const int code : m_holders.heldCodes()) {
        if (sumsPerHold(code)) {
            m_pressedCodes.push_back(code);
        }
    }
}

void KXPInputController::applyAction(int code, sg::SGObject* sender, bool pressed)
{
    if (sumsPerHold(code)) {
        applyHoldCount(code);
    } else if (isHeldCode(code)) {
        applyCharacterAction(code, pressed);
    }
    // Runs for presses and releases alike, and the callbacks receive only the sender. For a held
    // code a subscriber thus gets one call at the start and one at the end, with no argument that
    // tells them apart.
    notify(code, sender, false, 0);
    // Looping over a copy keeps the iteration valid if a triggered object changes the
    // registrations; such changes count from the next action on.
    const std::vector<KXPObjectAsset*> objects = m_actionObjects[code];
    for (KXPObjectAsset* object : objects) {
        triggerActionObject(object, pressed);
    }
}

// Adds one unit per hold without normalising, so opposite directions cancel out. Two holds of
// right and one of up give (2, 1); left and right together give x = 0.
sg::SGPoint KXPInputController::moveDirection() const
{
    sg::SGPoint direction(0.0f, 0.0f);
    for (const int code : m_pressedCodes) {
        switch (code) {
        case KXPInputActionMoveUp:
            direction.y += 1.0f;
            break;
        case KXPInputActionMoveDown:
            direction.y -= 1.0f;
            break;
        case KXPInputActionMoveRight:
            direction.x += 1.0f;
            break;
        case KXPInputActionMoveLeft:
            direction.x -= 1.0f;
            break;
        default:
            break;
        }
    }
    return direction;
}

// Clockwise counts as negative, matching Box2D's counter-clockwise positive angles. With a linker
// speed of 3, two clockwise holds and one counter-clockwise give -3 - 3 + 3 = -3. With no motor
// code held, or no linker, the speed is set to 0.
void KXPInputController::updateMotorSpeeds()
{
    for (const KXPInputMotorJoint& record : m_motorJoints) {
        if (!record.joint) {
            continue;
        }
        const float speed = record.linker ? record.linker->speed() : 0.0f;
        float total = 0.0f;
        for (const int code : m_pressedCodes) {
            if (code == KXPInputActionMotorCW) {
                total -= speed;
            } else if (code == KXPInputActionMotorCCW) {
                total += speed;
            }
        }
        record.joint->SetMotorSpeed(total);
    }
}

void KXPInputController::notify(int code, sg::SGObject* sender, bool useFilter, int filterId)
{
    // Recorded before the callbacks run, so a subscriber that visits the latest control actions
    // already sees this one.
    if (code == KXPInputActionPressed || code == KXPInputActionReleased) {
        recordControlAction(sender, code);
    }
    // A copy, so callbacks may subscribe or unsubscribe; the list being walked stays as it was
    // when the report began.
    const std::vector<KXPInputSubscription> records = m_subscriptions[code];
    bool senderRead = false;
    bool senderHasModel = false;
    std::uint32_t senderModelId = 0;
    for (const KXPInputSubscription& record : records) {
        if (!record.target || !record.callback) {
            continue;
        }
        if (useFilter) {
            // Zero on either side matches anything: filter 7 reaches records with 7 and with 0,
            // but not one with 5.
            if (filterId != 0 && record.filterId != 0 && record.filterId != filterId) {
                continue;
            }
        } else if (sender && record.filterId != 0) {
            // The sender's model id is looked up once, at the first record that needs it. A sender
            // without an id, or a missing hook, leaves filtered records uncalled. A null sender
            // never gets here and so reaches filtered records too, which is how the control
            // buttons' held actions arrive.
            if (!senderRead) {
                senderRead = true;
                senderHasModel = g_senderModelIdHook && g_senderModelIdHook(sender, &senderModelId);
            }
            // Compared as unsigned, so a negative filter matches a large id: -1 equals 4294967295.
            if (!senderHasModel || senderModelId != static_cast<std::uint32_t>(record.filterId)) {
                continue;
            }
        }
        record.callback(sender);
    }
}

void KXPInputController::recordControlAction(sg::SGObject* sender, int code)
{
    if (sender == nullptr) {
        return;
    }
    // One entry per sender: a later action replaces the code but keeps the sender's place in the
    // order.
    for (auto& entry : m_latestControlActions) {
        if (entry.first == sender) {
            entry.second = code;
            return;
        }
    }
    // Held until clearControlActions(), so the stored pointer stays valid after the control leaves
    // its screen.
    sender->retain();
    m_latestControlActions.emplace_back(sender, code);
}

void KXPInputController::clearControlActions()
{
    // Moved out first: a release may end a sender whose own end reaches this controller.
    std::vector<std::pair<sg::SGObject*, int>> entries;
    // Leaves the member empty, so a nested call finds nothing to release twice.
    entries.swap(m_latestControlActions);
    for (auto& entry : entries) {
        entry.first->release();
    }
}

void KXPInputController::visitLatestControlActions(const std::function<void(sg::SGObject*, int)>& visit) const
{
    // A copy: a visit may press or release a control.
    const std::vector<std::pair<sg::SGObject*, int>> entries = m_latestControlActions;
    for (const auto& entry : entries) {
        visit(entry.first, entry.second);
    }
}

// Reaches subscribers only: it takes no hold, moves no character, triggers no action object and
// works while the controller is disabled.
void KXPInputController::sendAction(sg::SGObject* sender, int code, int filterId)
{
    notify(code, sender, true, filterId);
}

// A control button holds its action as one holder, whoever presses it; its subscribers hear a null
// sender.
#define KXP_BUTTON_HANDLERS(Name, Code)                                                                \
    void KXPInputController::button##Name##Pressed(sg::SGObject* sender)                               \
    {                                                                                                  \
        pressAction(Code, nullptr, ActionHolder::ofControl(sender));                                   \
    }                                                                                                  \
    void KXPInputController::button##Name##Released(sg::SGObject* sender)                              \
    {                                                                                                  \
        releaseAction(Code, nullptr, ActionHolder::ofControl(sender));                                 \
    }

// Passes the real sender on, because notify() stores the latest code by sender and matches its
// model id against the filters. Code 11 is outside the held range, so no hold is taken.
void KXPInputController::buttonActionPressed(sg::SGObject* sender)
{
    actionPressed(KXPInputActionPressed, sender);
}

// Uses a code of its own, so subscribers to KXPInputActionPressed do not hear it. Action objects
// registered under code 12 are triggered with pressed = false.
void KXPInputController::buttonActionReleased(sg::SGObject* sender)
{
    actionReleased(KXPInputActionReleased, sender);
}

// Each line below defines a Pressed and a Released method. Both must name the same control as
// holder, or the release would not find the hold its press took.
KXP_BUTTON_HANDLERS(MoveUp, KXPInputActionMoveUp)
KXP_BUTTON_HANDLERS(MoveDown, KXPInputActionMoveDown)
KXP_BUTTON_HANDLERS(MoveRight, KXPInputActionMoveRight)
KXP_BUTTON_HANDLERS(MoveLeft, KXPInputActionMoveLeft)
KXP_BUTTON_HANDLERS(Jump, KXPInputActionJump)
KXP_BUTTON_HANDLERS(RotateLeft, KXPInputActionRotateLeft)
KXP_BUTTON_HANDLERS(RotateRight, KXPInputActionRotateRight)
KXP_BUTTON_HANDLERS(Shoot, KXPInputActionShoot)
KXP_BUTTON_HANDLERS(MotorCW, KXPInputActionMotorCW)
KXP_BUTTON_HANDLERS(MotorCCW, KXPInputActionMotorCCW)

#undef KXP_BUTTON_HANDLERS

// ---- Subscriptions ----

void KXPInputController::subscribe(int code, const void* target, KXPInputSubscription::Callback callback, int filterId)
{
    // Duplicates are not checked: a target that subscribes twice to a code is called twice. The
    // target serves only for comparison, but a record with a null one is never called. Filter 0
    // hears every sender.
    KXPInputSubscription record;
    record.target = target;
    record.callback = std::move(callback);
    record.filterId = filterId;
    m_subscriptions[code].push_back(std::move(record));
}

// Removes at most one record per code, the oldest. A target with two subscriptions to code 5 keeps
// the second; unsubscribeAll() takes both.
void KXPInputController::unsubscribe(const void* target)
{
    for (auto& entry : m_subscriptions) {
        auto& records = entry.second;
        const auto found = std::find_if(records.begin(), records.end(),
                                        [target](const KXPInputSubscription& record) { return record.target == target; });
        if (found != records.end()) {
            records.erase(found);
            playerLog("action unsubscribed");
        }
    }
}

void KXPInputController::unsubscribeAll(const void* target)
{
    for (auto& entry : m_subscriptions) {
        auto& records = entry.second;
        for (auto it = records.begin(); it != records.end();) {
            if (it->target == target) {
                it = records.erase(it);
                playerLog("action unsubscribed");
            } else {
                ++it;
            }
        }
    }
}

std::vector<KXPInputSubscription> KXPInputController::subscriptions(int code) const
{
    // Uses find() because operator[] would add an empty entry, which a const method cannot do.
    const auto found = m_subscriptions.find(code);
    return found == m_subscriptions.end() ? std::vector<KXPInputSubscription>() : found->second;
}

int KXPInputController::subscriptionCount(const void* target) const
{
    int count = 0;
    for (const auto& entry : m_subscriptions) {
        count += static_cast<int>(std::count_if(entry.second.begin(), entry.second.end(),
                                                [target](const KXPInputSubscription& record) { return record.target == target; }));
    }
    return count;
}

// ---- Action objects ----

void KXPInputController::addActionObject(KXPObjectAsset* object, int code)
{
    // Stores the plain pointer without retaining it, so the object must be removed before it is
    // destroyed. An object added twice under a code is triggered twice.
    m_actionObjects[code].push_back(object);
}

// Takes out one entry per code, so an object added twice under the same code needs two calls.
void KXPInputController::removeActionObject(KXPObjectAsset* object)
{
    for (auto& entry : m_actionObjects) {
        const auto found = std::find(entry.second.begin(), entry.second.end(), object);
        if (found != entry.second.end()) {
            entry.second.erase(found);
        }
    }
}

void KXPInputController::clearActionObjects()
{
    m_actionObjects.clear();
}

std::vector<KXPObjectAsset*> KXPInputController::actionObjects(int code) const
{
    const auto found = m_actionObjects.find(code);
    return found == m_actionObjects.end() ? std::vector<KXPObjectAsset*>() : found->second;
}

// ---- Motor joints ----

void KXPInputController::addMotorJoint(const KXPInputMotorJoint& record)
{
    m_motorJoints.push_back(record);
}

void KXPInputController::clearMotorJoints()
{
    m_motorJoints.clear();
}

// Must run while the bodies still exist: it finds the joints through each body's joint list, and
// Box2D destroys a body's joints along with it, which would leave the records pointing at freed
// joints. Objects without a body are skipped.
void KXPInputController::removeMotorJointsOf(const std::vector<KXPObjectAsset*>& objects)
{
    for (KXPObjectAsset* object : objects) {
        b2Body* body = object ? objectBody(object) : nullptr;
        if (!body) {
            continue;
        }
        // A joint is in the lists of both bodies it connects, so naming either object is enough to
        // drop its record.
        for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
            b2Joint* joint = edge->joint;
            m_motorJoints.erase(std::remove_if(m_motorJoints.begin(), m_motorJoints.end(),
                                               [joint](const KXPInputMotorJoint& record) {
                                                   return static_cast<b2Joint*>(record.joint) == joint;
                                               }),
                                m_motorJoints.end());
        }
    }
}

// ---- Key buttons ----

void KXPInputController::registerKeyButton(int keyCode, KXPObjectButton* button)
{
    keyButtonRegistry()[keyCode].push_back(button);
}

void KXPInputController::unregisterKeyButton(int keyCode, KXPObjectButton* button)
{
    const auto found = keyButtonRegistry().find(keyCode);
    if (found == keyButtonRegistry().end()) {
        return;
    }
    auto& buttons = found->second;
    // Removes every entry of the button under this key, so one call undoes repeated registrations.
    buttons.erase(std::remove(buttons.begin(), buttons.end(), button), buttons.end());
}

std::vector<KXPObjectButton*> KXPInputController::keyButtons(int keyCode)
{
    const auto found = keyButtonRegistry().find(keyCode);
    return found == keyButtonRegistry().end() ? std::vector<KXPObjectButton*>() : found->second;
}

// ---- Keys ----

void KXPInputController::keyBackClicked()
{
    if (this != g_current) {
        return; // replaced by a newer controller that hears the keys
    }
    playerLog("key Back CLCIKED");
    if (!m_enabled) {
        return;
    }
    if (KXPInputKeyTarget* screen = currentKeyTarget()) {
        screen->keyBackClicked();
    }
}

void KXPInputController::keyDown(int keyCode)
{
    if (this != g_current) {
        return; // replaced by a newer controller that hears the keys
    }
    playerLog("[KXPInputController] key Down clicked");
    if (!m_enabled) {
        return;
    }
    if (KXPInputKeyTarget* screen = currentKeyTarget()) {
        screen->keyDown(keyCode);
    }
    // The screen's key handling may have changed the current screen: the one in front now is held.
    if (pressesHighlight(keyCode) && shared()->isEnabled()) {
        // The check above asks shared() and not m_enabled, because the screen's handler may have
        // replaced the controller or switched the controls off.
        if (KXPInputKeyTarget* screen = currentKeyTarget()) {
            screen->holdHighlightedButton(deliveredKey(keyCode));
        }
    }
}

void KXPInputController::keyUp(int keyCode)
{
    if (this != g_current) {
        return; // replaced by a newer controller that hears the keys
    }
    playerLog("[KXPInputController] key UP clicked");
    // The key router let this release act (heard here, enabled, on the screen it went down on): it
    // acts as it comes. A caller that gives it while the controls are off is not heard.
    if (!m_enabled) {
        return;
    }
    if (KXPInputKeyTarget* screen = currentKeyTarget()) {
        screen->keyUp(keyCode);
    }
    switch (keyCode) {
    case KXPScreenKeyBack:
    case KXPScreenKeyGamepadB:
        // Checks again whether this controller is current and enabled, so a change made by the
        // screen's keyUp() above stops the back action.
        keyBackClicked();
        return;
    case KXPScreenKeyPadUp:
    case KXPScreenKeyPadDown:
    case KXPScreenKeyPadLeft:
    case KXPScreenKeyPadRight: {
        KXPInputKeyTarget* screen = currentKeyTarget();
        if (!screen) {
            return;
        }
        // Up gives 12, and a key code one higher gives 13. The spacing of the pad codes therefore
        // matters, since moveHighlight() receives these numbers.
        const int direction = keyCode - KXPScreenKeyPadUp + 12;
        playerLog("[KXPInputController] - keyPressed: %d", direction);
        screen->moveHighlight(direction);
        return;
    }
    case KXPScreenKeyPadCentre:
    case KXPScreenKeyGamepadA:
    case KXPScreenKeyGamepadX:
    case KXPScreenKeyGamepadY: {
        KXPInputKeyTarget* screen = currentKeyTarget();
        if (!screen) {
            return;
        }
        playerLog("[KXPInputController] - keyPressed: %d", 11);
        // Names the key the same way keyDown() did for its hold, so the screen can match the
        // release to the press.
        screen->pressHighlightedButton(deliveredKey(keyCode));
        return;
    }
    default:
        return;
    }
}

// False means that no button took the key, which includes a replaced or disabled controller and
// the lack of a screen.
bool KXPInputController::keyButtonDown(int bindingCode, const sg::SGPressRecord::Holder& key)
{
    if (this != g_current || !m_enabled) {
        return false;
    }
    KXPInputKeyTarget* screen = currentKeyTarget();
    return screen != nullptr && screen->pressKeyButtons(bindingCode, key);
}

void KXPInputController::keyButtonUp(const std::vector<sg::SGMenuItem*>& buttons)
{
    if (this != g_current || !m_enabled) {
        return;
    }
    if (KXPInputKeyTarget* screen = currentKeyTarget()) {
        screen->activateKeyButtons(buttons);
    }
}

void KXPInputController::keyCancelled(int keyCode)
{
    if (this != g_current) {
        return;
    }
    // Does not check m_enabled, unlike the other key handlers, so a key held when the controls go
    // off can still be cancelled. Negative codes are ignored.
    if (KXPInputKeyTarget* screen = currentKeyTarget(); screen != nullptr && keyCode >= 0) {
        screen->cancelKey(keyCode);
    }
}

// The same four keys as the group in keyUp() that presses the highlighted button; a key in only
// one of the two places would be held without being pressed, or the reverse.
bool KXPInputController::pressesHighlight(int keyCode)
{
    return keyCode == KXPScreenKeyPadCentre || keyCode == KXPScreenKeyGamepadA || keyCode == KXPScreenKeyGamepadX ||
           keyCode == KXPScreenKeyGamepadY;
}

// Names the key being delivered for as long as this object lives. The previous pointer is kept and
// put back at the end, so deliveries can nest, provided they end in reverse order.
KXPInputController::DeliveredKey::DeliveredKey(const sg::SGPressRecord::Holder& key)
    : m_previous(g_deliveredKey), m_key(key)
{
    g_deliveredKey = &m_key;
}

KXPInputController::DeliveredKey::~DeliveredKey()
{
    g_deliveredKey = m_previous;
}

// During a delivery the named key wins and keyCode is not used; otherwise the code is taken as
// coming from a keyboard key.
sg::SGPressRecord::Holder KXPInputController::deliveredKey(int keyCode)
{
    return g_deliveredKey != nullptr ? *g_deliveredKey
                                     : sg::SGPressRecord::Holder{sg::SGPressRecord::Source::Key, keyCode};
}

sg::SGNode* KXPInputController::keyScreen()
{
    KXPInputKeyTarget* screen = currentKeyTarget();
    return screen != nullptr ? screen->frontScreen() : nullptr;
}

// Shared by all controllers. With null, key events still arrive but reach no screen.
void KXPInputController::setKeyTargetHook(KeyTargetHook hook)
{
    g_keyTargetHook = hook;
}

void KXPInputController::setSenderModelIdHook(SenderModelIdHook hook)
{
    g_senderModelIdHook = hook;
}

KXPInputController::KeyTargetHook KXPInputController::keyTargetHook()
{
    return g_keyTargetHook;
}

KXPInputController::SenderModelIdHook KXPInputController::senderModelIdHook()
{
    return g_senderModelIdHook;
}
