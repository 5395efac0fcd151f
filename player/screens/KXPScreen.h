#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "description/store/KXModel.h"
#include "engine/menus/SGMenuItem.h"
#include "engine/menus/SGPressRecord.h"
#include "engine/nodes/SGLayer.h"
#include "engine/nodes/SGScene.h"
#include "player/screens/KXPArrowNavigation.h"

class KXModelObjectButton;
class KXBaseModelScreen;
class KXModelAssetPowerup;
class KXModelObject;
class KXPObjectButton;
class KXPScreenScene;
class KXPScreen;
class KXSoundController;

// Member function of a target called with a button (press and release handlers of control buttons).
using KXPButtonHandler = void (sg::SGObject::*)(sg::SGObject*);

// Common base of every screen: an engine layer built from one screen model (found by its "Key").
// Each object model becomes one node under the node container (z order 2000), at the model's
// "Z Depth"; each button sits alone in a menu layer (tag 100) whose touch priority is minus its
// "Z Depth". The screen runs the open, idle and close transitions of its nodes, holds at most one
// deferred action (run after the close animation), presents the next scene, counts ad showings on
// its model and starts its music. Main thread only.
class KXPScreen : public sg::SGLayer {
public:
    // Tag of the menu layer holding one button.
    static constexpr int kButtonLayerTag = 100;
    // z order of the node container under the screen.
    static constexpr int kNodeContainerZOrder = 2000;

    // Builds the node of an object model of one exact class; null for no node. Later control kinds
    // (joystick, swipe, event observer, character selector) register here.
    using NodeBuilder = std::function<sg::SGNode*(const std::shared_ptr<KXModelObject>& model, KXPScreen* screen)>;
    // One entry of the node map: the model (held) and the node built for it (a child of the container).
    using NodeEntry = std::pair<std::shared_ptr<KXModelObject>, sg::SGNode*>;
    // The nodes built for object models, in building order (one entry per model).
    using KXModelNodeMap = std::vector<NodeEntry>;

    KXPScreen();
    // Releases the deferred action, the node map and the model; the nodes go with the container.
    ~KXPScreen() override;

    // The first child of the running scene when it is a screen; null otherwise.
    static KXPScreen* currentScreen();
    // Replaces the builder of an exact object-model class; an empty function removes it.
    static void registerNodeBuilder(KXTypeId type, NodeBuilder builder);
    // Registers the node builders and button kinds of the runtime's own object classes; once per
    // process (later calls do nothing). Run by initWithModel; a test that clears the tables calls
    // the class registrations itself.
    static void registerObjectKinds();

    // Builds the screen from the model of that name (steps of the build: objects, buttons sorted by
    // "Z Depth", node list sorted highest first, open state). Always true; an unknown name builds an
    // empty screen.
    virtual bool initWithModel(const std::string& name, bool buildChildren);
    // Layer set-up, buttons bound to buttonAction (leaderboard buttons to showLeaderboard), a muted
    // model hides the whole screen. Run by the subclasses after initWithModel.
    bool init() override;
    void onEnter() override;
    // Lets go of every press that acted on the screen, then leaves the stage.
    void onExit() override;
    // Advances the transition clock and updates the built nodes (highest z order first); then a
    // highlighted item that is hidden or disabled loses the highlight.
    void update(float dt) override;
    // Hides every child of the container, then leaves the parent with clean-up.
    void removeFromParent() override;

    // The key-release entry; nothing here.
    void keyUp(int keyCode) override;
    // A held key that will not come up to the game: nothing here.
    virtual void keyCancelled(int keyCode);
    virtual void stopBackgroundMusic();
    virtual void playScreenMusic();
    virtual void resetNodeAnimations();
    virtual void onAdsRemoved();
    // A press key went down: the first highlighted item, when in the keys' reach, is held by that
    // key's own hold on this screen as a finger holds it (a switch toggles). Each press key holds
    // apart; a key that holds already adds nothing.
    virtual void holdHighlightedButton(const sg::SGPressRecord::Holder& key);
    // The key comes up: the item its own hold held is activated when still in the keys' reach on
    // this screen and no finger or other key holds it (that holder's release acts instead). A key
    // that held nothing (nothing was highlighted, or out of reach, as it went down) presses nothing.
    virtual void pressHighlightedButton(const sg::SGPressRecord::Holder& key);
    // The highlight is the menu items' key highlight, apart from their selected state: moving it
    // never toggles a switch or mutes a sound. 12 up, 13 down, 14 left, 15 right. Only buttons
    // that are enabled and shown (with every parent up to the screen) take the highlight. The
    // nearest item within 100 points across the arrow's axis is taken; with none there, the nearest
    // one within 45 degrees of the arrow.
    virtual void moveHighlight(int direction);
    // Highlights the shown, enabled item of the highest non-negative "Z Depth" (the last of equals
    // among the screen's own buttons; an item added at run time counts with its node's depth and
    // wins only with a higher one).
    virtual void highlightDefaultButton();
    // Removes the node built for the first model with that id; null or an unknown id does nothing.
    virtual void removeModelNode(const std::shared_ptr<KXModelObject>& model);
    virtual void showAds();
    // Counts one banner showing on the model; true when a banner is due.
    virtual bool isBannerDue();
    // The parent when it is a game scene; null otherwise.
    virtual KXPScreenScene* ownerScene();
    virtual void stopMusicAndHideAds();
    virtual void close();
    // A coin powerup adds its rewards to the scores and saves; the flag is for the game scene.
    virtual void usePowerup(const std::shared_ptr<KXModelAssetPowerup>& powerup, bool aboveCharacter);
    // Plain buttons' handler: refused while closing; otherwise runs startFromButton after the close.
    virtual void buttonAction(sg::SGObject* sender);
    // What the screen does with a pressed button; nothing here.
    virtual void startFromButton(const std::shared_ptr<KXModelObjectButton>& button);
    virtual void showLeaderboard();
    // The screen model of that "Key"; the game scene looks up worlds instead.
    virtual std::shared_ptr<KXBaseModelScreen> screenModelForName(const std::string& name);
    // This screen as a game scene; null unless it is one.
    virtual KXPScreenScene* asScreenScene() { return nullptr; }
    // Asked of the owner scene when an interface screen over it closes; nothing here.
    virtual void resumeFromChildScreen() {}

    // Enters a transition state, hands it to the built nodes and restarts their animations.
    void setTransitionState(int state);
    int transitionState() const { return m_transitionState; }
    float transitionTime() const { return m_transitionTime; }
    // Runs the action now (fewer than 1 close frame) or once after the close animation, replacing a
    // pending one and entering the close state. An empty action is ignored.
    void runAfterTransition(std::function<void()> action);
    // A button led nowhere (its port has no connection): logs it and goes back to idle, so that a
    // screen left in its close state takes buttons again.
    void recoverFromMissingConnection(const std::string& port);
    // The one-shot timer callback; runs and clears the pending action.
    void runDeferredAction(float dt);
    bool hasDeferredAction() const { return static_cast<bool>(m_deferredAction); }
    // Unschedules everything of this screen, hides its nodes, settles the ads and replaces the scene.
    void presentScene(sg::SGScene* scene);
    // Puts an interface screen over this one (a child of the screen, not of the container).
    void addChildScreen(KXPScreen* child);
    void hideAds();
    void skipNextInterstitial() { m_skipInterstitial = true; }
    bool isInterstitialSkipped() const { return m_skipInterstitial; }
    // Powerup buttons' handler: in play, uses the button's powerup (unlimited, or one from the
    // inventory), then restarts the button's refill and, after a use, saves the progress; nothing for
    // another sender.
    void powerupButtonAction(sg::SGObject* sender);
    // Purchase buttons' handler: a coin purchase completes at once; a rewarded-video purchase becomes
    // the ad controller's reward and asks for a video of its "Ad Network". Nothing for another sender.
    void purchaseButtonAction(sg::SGObject* sender);
    void setButtonsVisible(bool visible);

    KXPObjectButton* findButton(const std::string& action) const;
    std::vector<KXPObjectButton*> findButtons(const std::string& action) const;
    void bindButtonAction(const std::string& action, sg::SGObject* target, sg::SEL_MenuHandler handler);
    void bindButtonPair(const std::string& action, sg::SGObject* target, KXPButtonHandler press,
                        KXPButtonHandler release);

    const std::shared_ptr<KXBaseModelScreen>& model() const { return m_model; }
    sg::SGNode* nodeContainer() const { return m_nodeContainer; }
    // The mute-button controller made with the screen (owned).
    KXSoundController* soundController() const { return m_soundController; }
    const KXModelNodeMap& nodeMap() const { return m_nodeMap; }
    const std::vector<sg::SGNode*>& nodeList() const { return m_nodeList; }
    // The node built for a model (by identity); null when none.
    sg::SGNode* nodeForModel(const KXModelObject* model) const;

protected:
    // The button model a sender carries (its user object); null when none.
    static std::shared_ptr<KXModelObjectButton> buttonModelOf(sg::SGObject* sender);
    // Every button of the button layers, in layer order, then item order.
    std::vector<KXPObjectButton*> allButtons() const;

    std::shared_ptr<KXBaseModelScreen> m_model;
    sg::SGNode* m_nodeContainer = nullptr;
    bool m_skipInterstitial = false;
    // Build order: the fixed order of every lookup that walks the map.
    KXModelNodeMap m_nodeMap;
    std::vector<sg::SGNode*> m_nodeList;
    int m_transitionState = 0;
    float m_transitionTime = 0.0f;
    std::function<void()> m_deferredAction;

private:
    // Menu handler of "kGameServices" buttons.
    void leaderboardButtonAction(sg::SGObject* sender);
    void buildObject(const std::shared_ptr<KXModelObject>& object);
    void buildButton(const std::shared_ptr<KXModelObjectButton>& button);
    void enterNode(const std::shared_ptr<KXModelObject>& model, sg::SGNode* node);
    // Every menu item the keys may reach, in map order: the node map's own items first, then the
    // items that objects added under the map's nodes at run time (by node, then child order), each once.
    std::vector<sg::SGMenuItem*> menuItemsInMapOrder() const;
    // The menu items under a node built for a model, the node itself left out; a screen put under
    // it keeps its own.
    static void addItemsUnder(sg::SGNode* node, std::vector<sg::SGMenuItem*>& items);
    // Enabled, and visible with every parent below the screen.
    bool isReachableByKeys(const sg::SGMenuItem* item) const;
    // Where the arrows see an item: its position in the node container's space.
    sg::SGPoint keyPosition(sg::SGMenuItem* item) const;
    // Takes the highlight off an item that hid or went grey (with a parent) since it took it.
    void dropUnreachableHighlight();
    // The first highlighted item in map order, or null.
    sg::SGMenuItem* highlightedItem() const;
    void playMusicOf(const std::shared_ptr<KXBaseModelScreen>& screen);

    bool m_containerOwnedByScreen = true;
    KXSoundController* m_soundController = nullptr;
    // Where the arrows lead among the shown buttons, kept from press to press while their places
    // stay the same.
    KXPArrowNavigation m_arrows;
};
