#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/SGObject.h"
#include "engine/input/SGKeypadDelegate.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/menus/SGPressRecord.h"
#include "player/objects/KXPInputActionCode.h"
#include "player/objects/KXPInputActionHolders.h"
#include "player/objects/KXPInputMotorJoint.h"
#include "player/objects/KXPInputSubscription.h"

namespace sg {
class SGArray;
class SGMenuItem;
class SGNode;
}

class b2Body;
class KXModelComponentHealth;
class KXModelLevelSection;
class KXPInputKeyTarget;
class KXPObjectAsset;
class KXPObjectAssetCharacter;
class KXPObjectButton;

// Turns action codes from the controls into effects on the running game: moves, jumps, leans and
// shots of the controlled characters (dying ones skipped), motor-joint speeds, spawners that fire on
// a code and the subscribers of each code, which hear both the press and the release. Answers the
// camera and the scene: the tracked point, the characters' rectangle, whether one still lives.
// One controller is current at a time: constructing one makes it current; everybody else reaches it
// through shared() or, when no controller must be created, current(). Main thread only.
class KXPInputController : public sg::SGObject, public sg::SGKeypadDelegate {
public:
    // The current screen as a key target, or null; installed by the screen layer.
    using KeyTargetHook = KXPInputKeyTarget* (*)();
    // Writes the id of the model behind a sender (a button's model holder) and returns true; false
    // when the sender carries no model. Installed by the button layer.
    using SenderModelIdHook = bool (*)(sg::SGObject* sender, std::uint32_t* modelId);

    // Empty controller, made current (the previous current one is not touched). Not registered
    // with the keypad dispatcher.
    KXPInputController();
    // Logs "KXPInputController - deallocated"; releases the characters. Leaves the current pointer
    // alone unless it points at this controller, which is then cleared.
    ~KXPInputController() override;

    // The current controller; when there is none, a new one registered with the director's keypad
    // dispatcher.
    static KXPInputController* shared();
    // The current controller or null; never creates one (for unsubscribing after a purge).
    static KXPInputController* current();
    // Deletes the current controller, if any, and clears the current pointer.
    static void purge();
    // Every controller gets a serial number of its own, never reused in the process.
    std::uint64_t serial() const { return m_serial; }
    // The living controller with that serial number, or null once it is destroyed.
    static KXPInputController* living(std::uint64_t serial);

    // Characters.
    // Appends the character (retained) and gives every non-dying character the current direction.
    void addCharacter(KXPObjectAssetCharacter* character);
    void removeCharacter(KXPObjectAssetCharacter* character);
    // The controlled characters in the order they were added (an array of KXPObjectAssetCharacter).
    sg::SGArray* characters() const { return m_characters; }
    // The same, as plain pointers.
    std::vector<KXPObjectAssetCharacter*> characterList() const;
    // True when any character is not dying; otherwise true only until the first character comes.
    bool hasActiveCharacter() const;
    // setMoveDirection on every non-dying character (joystick, accelerometer).
    void moveCharacters(const sg::SGPoint& direction);
    // The characters' move(dx, dy), dying ones included.
    void applyMoveInput(float dx, float dy);
    // Clears every character's powerups and sets it dying.
    void killCharacters();
    // Shifts every non-dying character by the offset: the move target in direct movement, else the
    // body (with the bodies jointed to it) when the offset moves it.
    void pushCharacters(const sg::SGPoint& offset);
    // Move target and body of every character to the point, then an update with dt 0.
    void placeCharacters(const sg::SGPoint& point);
    // The average of the living characters' points (move target in direct movement, else node
    // position); the last such average when none lives.
    sg::SGPoint trackedPoint();
    // The average start position of the characters of the init sections; (0, 0) without one.
    sg::SGPoint initialTrackedPoint() const;
    // The same over these sections only (one world's): another world's start does not count.
    static sg::SGPoint initialTrackedPoint(const std::vector<std::shared_ptr<KXModelLevelSection>>& sections);
    // The union of every character's body box, in points; the zero rectangle without characters.
    sg::SGRect charactersBounds() const;
    // The health component model of the first character's asset. Without characters, that of the
    // last character that left the front of the list (a dead runner's lives are counted after it has
    // gone); empty when that asset has none, or no character ever came.
    std::shared_ptr<KXModelComponentHealth> characterHealth() const;
    // The first character's z order; 0 without characters.
    int characterZOrder() const;
    // Ends every held code with its release (endAction), then forgets the characters and the latest
    // control actions; the next character counts as the first again, and a holder of the old play
    // that lets go later releases nothing. Motor joints, action objects and subscriptions stay.
    void reset();

    // Actions.
    using ActionHolder = KXPInputActionHolders::Holder;
    // Press and release of an action code by the unnamed holder; the sender is the pressed button or
    // null. Nothing while disabled.
    void actionPressed(int code, sg::SGObject* sender);
    void actionReleased(int code, sg::SGObject* sender);
    // The same by a holder (a key, a controller button, a control button). A held code (moves, jump,
    // leans, shot, motor spins) acts at its first holder's press and its last holder's release; a
    // move or motor code held by several counts once per holder in the move direction and the motor
    // speeds. A release by a holder that does not hold a code others hold does nothing, and so does
    // a release of a code nobody holds: the characters, subscribers and spawners hear a release only
    // after its press. While disabled a press does nothing (it holds nothing); a release still lets
    // go, with the release of a press heard before.
    void pressAction(int code, sg::SGObject* sender, const ActionHolder& holder);
    void releaseAction(int code, sg::SGObject* sender, const ActionHolder& holder);
    // Ends a held code whoever holds it, with its release, enabled or not (the shot of a dying
    // runner); nothing when nobody holds it.
    void endAction(int code);
    // Who holds the held codes.
    const KXPInputActionHolders& actionHolders() const { return m_holders; }
    // Notifies only the subscribers of the code, filtered by filterId instead of the sender's model
    // (0 reaches every subscriber); acts even while disabled.
    void sendAction(sg::SGObject* sender, int code, int filterId);
    // Each sender's latest press (11) or release (12), oldest sender first, so that a component
    // subscribing later can catch up with a control held down or a switch turned off before it
    // existed.
    void visitLatestControlActions(const std::function<void(sg::SGObject* sender, int code)>& visit) const;
    // The held move and motor codes, one entry per hold in press order, and the move direction they
    // make.
    const std::vector<int>& pressedCodes() const { return m_pressedCodes; }
    sg::SGPoint moveDirection() const;
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // Control-button handlers (press and release callbacks of the interface's control buttons).
    void buttonActionPressed(sg::SGObject* sender);
    void buttonActionReleased(sg::SGObject* sender);
    void buttonMoveUpPressed(sg::SGObject* sender);
    void buttonMoveUpReleased(sg::SGObject* sender);
    void buttonMoveDownPressed(sg::SGObject* sender);
    void buttonMoveDownReleased(sg::SGObject* sender);
    void buttonMoveRightPressed(sg::SGObject* sender);
    void buttonMoveRightReleased(sg::SGObject* sender);
    void buttonMoveLeftPressed(sg::SGObject* sender);
    void buttonMoveLeftReleased(sg::SGObject* sender);
    void buttonJumpPressed(sg::SGObject* sender);
    void buttonJumpReleased(sg::SGObject* sender);
    void buttonRotateLeftPressed(sg::SGObject* sender);
    void buttonRotateLeftReleased(sg::SGObject* sender);
    void buttonRotateRightPressed(sg::SGObject* sender);
    void buttonRotateRightReleased(sg::SGObject* sender);
    void buttonShootPressed(sg::SGObject* sender);
    void buttonShootReleased(sg::SGObject* sender);
    void buttonMotorCWPressed(sg::SGObject* sender);
    void buttonMotorCWReleased(sg::SGObject* sender);
    void buttonMotorCCWPressed(sg::SGObject* sender);
    void buttonMotorCCWReleased(sg::SGObject* sender);

    // Subscriptions.
    // Appends a subscriber of the code; the target only identifies the subscription.
    void subscribe(int code, const void* target, KXPInputSubscription::Callback callback, int filterId);
    // The same with a member function of the target taking the sender.
    template <class T>
    void subscribe(int code, T* target, void (T::*member)(sg::SGObject*), int filterId)
    {
        KXPInputSubscription::Callback callback;
        if (target && member) {
            callback = [target, member](sg::SGObject* sender) { (target->*member)(sender); };
        }
        subscribe(code, static_cast<const void*>(target), std::move(callback), filterId);
    }
    // Removes, in ascending code order, the first subscription of the target per code, logging
    // "action unsubscribed" for each.
    void unsubscribe(const void* target);
    // Removes every subscription of the target under every code (for a subscriber that goes away).
    void unsubscribeAll(const void* target);
    // The subscriptions of a code (a copy); empty for a code never seen.
    std::vector<KXPInputSubscription> subscriptions(int code) const;
    // How many subscriptions the target holds over all codes.
    int subscriptionCount(const void* target) const;

    // Spawners that fire while their code is held (not retained).
    void addActionObject(KXPObjectAsset* object, int code);
    // Removes the first entry of the object under every code.
    void removeActionObject(KXPObjectAsset* object);
    void clearActionObjects();
    std::vector<KXPObjectAsset*> actionObjects(int code) const;

    // Motor joints that buttons drive.
    void addMotorJoint(const KXPInputMotorJoint& record);
    void clearMotorJoints();
    // Removes every record of a joint attached to the body of any of the objects.
    void removeMotorJointsOf(const std::vector<KXPObjectAsset*>& objects);
    const std::vector<KXPInputMotorJoint>& motorJoints() const { return m_motorJoints; }

    // Buttons with a keyboard key (not retained), under the key's code in the numbering of the
    // game's key bindings; the screens' key target presses them (keyButtonDown, keyButtonUp).
    static void registerKeyButton(int keyCode, KXPObjectButton* button);
    // Removes every occurrence of the button under that key.
    static void unregisterKeyButton(int keyCode, KXPObjectButton* button);
    static std::vector<KXPObjectButton*> keyButtons(int keyCode);

    // Keypad delegate, heard only by the current controller (one that a newer controller replaced
    // ignores keys, even while still registered with the dispatcher). Logs, then nothing while
    // disabled; otherwise passed to the current screen,
    // the back key (4, 97), the pad directions (19-22) and the pad's press keys (23, 96, 99, 100)
    // mapped on key up. A press key's down holds the highlighted button as that key's own hold
    // (the key being delivered, see DeliveredKey), which its up presses. An up acts as it comes:
    // the key router delivers one only where its press was heard (this controller current and
    // enabled at the down, current and enabled again at the up, the screen in front the same) and
    // cancels any other.
    void keyBackClicked() override;
    void keyDown(int keyCode) override;
    void keyUp(int keyCode) override;
    // A key in the numbering of the game's key bindings went down: the current screen presses the
    // buttons registered under it, as the key's own press in the press record. Heard only by the
    // current controller, and nothing while disabled. The platform calls this beside the keypad
    // delegate, which hears the same key's keypad code unless the key went down on a button:
    // keyButtonDown answers whether the current screen had a button of that key to press.
    bool keyButtonDown(int bindingCode, const sg::SGPressRecord::Holder& key);
    // The buttons a key's press held came up on the screen it went down on: the current screen
    // activates those still shown and enabled. Heard only by the current controller, and nothing
    // while disabled.
    void keyButtonUp(const std::vector<sg::SGMenuItem*>& buttons);
    // A held key will not come up where it went down (a system panel took the keys, or its screen
    // went): the current screen lets go of what the key (the one being delivered) holds down and
    // activates nothing. Heard only by the current controller.
    void keyCancelled(int keyCode);
    // The screen a key acts on now (the key target's screen in front); null without one.
    static sg::SGNode* keyScreen();
    // The keypad code is one of the pad's press keys, which press the highlighted button (the
    // centre, a controller's A, X and Y).
    static bool pressesHighlight(int keyCode);
    // Names the key whose keypad code is being delivered, for as long as it lives (the key router's
    // delivery, through the keypad dispatcher or straight to a controller, and its cancel): Return,
    // Space and Keypad Enter share one code, and each holds the highlighted button and the run's pad
    // actions as its own. Deliveries nest.
    class DeliveredKey {
    public:
        explicit DeliveredKey(const sg::SGPressRecord::Holder& key);
        ~DeliveredKey();
        DeliveredKey(const DeliveredKey&) = delete;
        DeliveredKey& operator=(const DeliveredKey&) = delete;

    private:
        const sg::SGPressRecord::Holder* m_previous;
        sg::SGPressRecord::Holder m_key;
    };
    // The key being delivered; a code that no key delivers stands for itself.
    static sg::SGPressRecord::Holder deliveredKey(int keyCode);

    static void setKeyTargetHook(KeyTargetHook hook);
    static void setSenderModelIdHook(SenderModelIdHook hook);
    static KeyTargetHook keyTargetHook();
    static SenderModelIdHook senderModelIdHook();
    // Points the runtime objects' hooks (living character, tracked point, character made, character
    // removed, shoot released) at whichever controller is current when they run; the application's
    // start-up and every new controller install them.
    static void installObjectHooks();
    // Those hooks, each reaching the current controller: whether a character lives (true without a
    // controller), the tracked point ((0, 0) without one), a new character joining the shared
    // controller, a character leaving, and the shoot action ended whoever holds it (nothing without one).
    static bool currentHasActiveCharacter();
    static sg::SGPoint currentTrackedPoint();
    static void addCreatedCharacter(KXPObjectAsset* asset);
    static void removeGoneCharacter(KXPObjectAssetCharacter* character);
    static void releaseCurrentShoot();

private:
    KXPInputController(const KXPInputController&) = delete;
    KXPInputController& operator=(const KXPInputController&) = delete;

    // Applies the press or release effect of a code to the characters, then subscribers and
    // action objects.
    void applyAction(int code, sg::SGObject* sender, bool pressed);
    // The character part of a code's press or release effect (codes 5 to 8).
    void applyCharacterAction(int code, bool pressed);
    // setTriggered on a spawner bound to a code.
    static void triggerActionObject(KXPObjectAsset* object, bool triggered);
    static b2Body* objectBody(KXPObjectAsset* object);
    void applyMoveDirection();
    void updateMotorSpeeds();
    // Codes held by holders: moves, jump, leans, shot and motor spins.
    static bool isHeldCode(int code);
    // Codes that count once per hold: the moves (direction) and motor spins (speeds).
    static bool sumsPerHold(int code);
    // Their share: the move direction or the motor speeds.
    void applyHoldCount(int code);
    // endAction on every held code, in press order.
    void endHeldActions();
    // pressedCodes from the holders.
    void syncPressedCodes();
    void notify(int code, sg::SGObject* sender, bool useFilter, int filterId);
    void recordControlAction(sg::SGObject* sender, int code);
    void clearControlActions();

    sg::SGArray* m_characters = nullptr;
    KXPInputActionHolders m_holders;
    std::vector<int> m_pressedCodes;
    // Senders retained until the next reset or the controller's end.
    std::vector<std::pair<sg::SGObject*, int>> m_latestControlActions;
    std::vector<KXPInputMotorJoint> m_motorJoints;
    std::map<int, std::vector<KXPObjectAsset*>> m_actionObjects;
    std::map<int, std::vector<KXPInputSubscription>> m_subscriptions;
    bool m_noCharacterYet = true;
    // The health model of the character that last left the front of the list (weak: a model the
    // store has dropped counts as none).
    std::weak_ptr<KXModelComponentHealth> m_formerHealth;
    sg::SGPoint m_lastTrackedPoint;
    bool m_enabled = true;
    std::uint64_t m_serial = 0;
    bool m_keypadRegistered = false;
};
