/*
 * Builds a node for each visible, known object of a screen model, then animates the nodes, routes
 * button presses and keys, and triggers ads, music and rewards. initWithModel fills the node
 * container, the model-to-node map and the update list, and init then binds handlers to the
 * buttons found there, so it has to come second. update moves the screen from its open to its idle
 * state. A button press starts the close state and leaves its action waiting until the closing
 * frames have passed. The map and the list hold plain pointers, so a node that leaves the
 * container must leave both.
 */
#include "player/screens/KXPScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include "audio/facade/SimpleAudioEngine.h"
#include "audio/sound/KXSound.h"
#include "audio/sound/KXSoundChannel.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectButtonCharacterUnlock.h"
#include "description/models/objects/KXModelObjectButtonPowerup.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/objects/KXModelObjectUnlocker.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/math/SGAffineTransform.h"
#include "engine/menus/SGMenu.h"
#include "engine/menus/SGPressRecord.h"
#include "engine/nodes/SGScene.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPObjectImage.h"
#include "player/objects/KXPObjectLoadingBar.h"
#include "player/objects/KXPInputKeyTarget.h"
#include "player/objects/KXPObjectText.h"
#include "player/progress/KXPChoices.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/objects/KXObjectModelHolder.h"
#include "player/screens/KXPArrowNavigation.h"
#include "player/screens/KXPObjectAccelerometer.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPObjectButtonPowerup.h"
#include "player/screens/KXPObjectButtonPurchase.h"
#include "player/screens/KXPRuntimeUnlockServices.h"
#include "player/screens/KXPTransitionState.h"
#include "player/screens/KXSoundController.h"
#include "player/services/KXAdController.h"
#include "player/services/KXServices.h"

namespace {

// Kept inside a function so that the map exists at its first use, even if a builder is registered
// while static objects are still being constructed.
std::map<KXTypeId, KXPScreen::NodeBuilder>& nodeBuilders()
{
    static std::map<KXTypeId, KXPScreen::NodeBuilder> builders;
    return builders;
}

// With no settings controller yet, the answer is false and ads count as not removed.
bool isRemoveAds()
{
    KXPSettingsController* settings = KXPSettingsController::existing();
    return settings != nullptr && settings->isRemoveAds();
}

} // namespace

KXPScreen::KXPScreen()
{
    // The container exists before any model is known. The reference taken here is given up in
    // initWithModel, or in the destructor when initWithModel never ran.
    m_nodeContainer = new sg::SGNode();
    m_nodeContainer->init();
    m_soundController = new KXSoundController(this);
}

KXPScreen::~KXPScreen()
{
    sg::SGPressRecord::shared().screenGone(this);
    if (m_soundController != nullptr) {
        m_soundController->release();
        m_soundController = nullptr;
    }
    m_deferredAction = nullptr;
    m_nodeList.clear();
    m_nodeMap.clear();
    // Still set only if the container was never handed over as a child. After the handover the
    // constructor's reference is already gone, and a release here would be one too many.
    if (m_containerOwnedByScreen && m_nodeContainer != nullptr) {
        m_nodeContainer->release();
    }
}

void KXPScreen::onExit()
{
    // Every press that acted on this screen lets go (its controls send their release); a key
    // still held then acts nowhere when it comes up.
    sg::SGPressRecord::shared().screenGone(this);
    sg::SGLayer::onExit();
}

KXPScreen* KXPScreen::currentScreen()
{
    sg::SGScene* scene = sg::SGDirector::sharedDirector()->getRunningScene();
    if (scene == nullptr || scene->getChildrenCount() == 0) {
        return nullptr;
    }
    // Only the first child is looked at. A scene that has something else in first place gives
    // null, even if a screen stands further on.
    return dynamic_cast<KXPScreen*>(static_cast<sg::SGObject*>(scene->getChildren()->objectAtIndex(0)));
}

void KXPScreen::registerNodeBuilder(KXTypeId type, NodeBuilder builder)
{
    // An empty builder takes the type out of the map, so buildObject skips such objects instead of
    // calling an empty function.
    if (builder) {
        nodeBuilders()[type] = std::move(builder);
    } else {
        nodeBuilders().erase(type);
    }
}

std::shared_ptr<KXBaseModelScreen> KXPScreen::screenModelForName(const std::string& name)
{
    // No name, no model: an empty screen, never a screen whose key happens to be empty.
    if (name.empty()) {
        return nullptr;
    }
    return KXBaseModelScreen::screenWithKey(name);
}

bool KXPScreen::initWithModel(const std::string& name, bool buildChildren)
{
    registerObjectKinds();
    // The tilt control follows the screen built last: a screen with a tilt model hands it over below.
    KXPObjectAccelerometer::clearCurrentModel();
    m_model = screenModelForName(name);
    addChild(m_nodeContainer, kNodeContainerZOrder);
    // The child list now holds the container, so the constructor's reference can go. Releasing it
    // before addChild would destroy the container.
    if (m_containerOwnedByScreen) {
        m_nodeContainer->release();
        m_containerOwnedByScreen = false;
    }

    if (buildChildren && m_model) {
        // Buttons are set aside and built after the other objects, by rising depth, with equal
        // depths in model order. Depths 5, 1, 5 are built as 1, first 5, second 5. This is also
        // their order in the node map, which the key handling walks.
        std::vector<std::shared_ptr<KXModelObjectButton>> buttons;
        for (const std::shared_ptr<KXModelObject>& object : m_model->objects()) {
            // A hidden object gets no node at all, so later lookups by its model return null and
            // the loops over the model skip it.
            if (!object || object->hidden()) {
                continue;
            }
            if (object->isKindOf(KXModelObjectButton::staticType())) {
                if (auto button = std::dynamic_pointer_cast<KXModelObjectButton>(object)) {
                    buttons.push_back(button);
                }
                continue;
            }
            buildObject(object);
        }
        std::stable_sort(buttons.begin(), buttons.end(),
                         [](const auto& a, const auto& b) { return a->zDepth() < b->zDepth(); });
        for (const std::shared_ptr<KXModelObjectButton>& button : buttons) {
            buildButton(button);
        }
    }

    // Nodes with a higher z order are updated first. A button counts as 0 here whatever its
    // model's depth, because that depth goes to the layer around it. The map is not sorted and
    // keeps the build order.
    std::stable_sort(m_nodeList.begin(), m_nodeList.end(),
                     [](sg::SGNode* a, sg::SGNode* b) { return a->getZOrder() > b->getZOrder(); });
    // Has to follow the building, since the state reaches the nodes through the map.
    setTransitionState(KXPTransitionStateOpen);
    return true;
}

void KXPScreen::buildObject(const std::shared_ptr<KXModelObject>& object)
{
    // Types are compared exactly here, while buttons were picked by kind. A type derived from
    // image or label therefore matches none of the first branches and needs a registered builder,
    // without which it is skipped.
    const KXTypeId type = object->typeId();
    sg::SGNode* node = nullptr;
    if (type == KXModelObjectImage::staticType()) {
        node = KXPObjectImage::create(std::dynamic_pointer_cast<KXModelObjectImage>(object), true, 1.0f);
    } else if (type == KXModelObjectLabel::staticType()) {
        KXPObjectText* text = KXPObjectText::create(std::dynamic_pointer_cast<KXModelObjectLabel>(object));
        if (text != nullptr) {
            text->update(0.0f);
        }
        node = text;
    } else if (type == KXModelObjectLoadingBar::staticType()) {
        node = KXPObjectLoadingBar::create(std::dynamic_pointer_cast<KXModelObjectLoadingBar>(object));
    } else if (type == KXModelObjectUnlocker::staticType()) {
        // No node: its unlocks run each time the screen is built.
        if (auto unlocker = std::dynamic_pointer_cast<KXModelObjectUnlocker>(object)) {
            KXPRuntimeUnlockServices services;
            unlocker->unlockCharacter(services);
            unlocker->unlockLockButtons(services);
        }
        return;
    } else {
        auto found = nodeBuilders().find(type);
        if (found == nodeBuilders().end()) {
            return;
        }
        node = found->second(object, this);
    }
    // A factory or builder that returns null leaves no trace in the map, the list or the
    // container, so the rest of the screen is still built.
    if (node != nullptr) {
        enterNode(object, node);
        m_nodeContainer->addChild(node, object->zDepth());
    }
}

void KXPScreen::buildButton(const std::shared_ptr<KXModelObjectButton>& model)
{
    KXPObjectButton* button = KXPObjectButton::createButton(model, this);
    if (button == nullptr) {
        return;
    }
    // Each button gets a menu of its own, because touch priority and the blocking of touches are
    // set per menu. A depth of 7 becomes priority -7 and a depth of 2 becomes -2.
    sg::SGMenu* layer = sg::SGMenu::create(model->blockTouch());
    layer->setAnchorPoint(sg::SGPoint(0.0f, 0.0f));
    layer->setPosition(sg::SGPoint(0.0f, 0.0f));
    // The tag is how allButtons, removeModelNode and onAdsRemoved tell a button's layer from the
    // container's other children.
    layer->setTag(kButtonLayerTag);
    enterNode(model, button);
    layer->addChild(button, 0);
    // Higher buttons take touches first; the lowest "Z Depth" has no negation and gets the last place.
    const int depth = model->zDepth();
    layer->setTouchPriority(depth == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -depth);
    m_nodeContainer->addChild(layer, model->zDepth());
}

// Neither collection keeps the node alive; the container does. The map preserves build order for
// lookups and keys, while the list is sorted once for updates.
void KXPScreen::enterNode(const std::shared_ptr<KXModelObject>& model, sg::SGNode* node)
{
    m_nodeMap.emplace_back(model, node);
    m_nodeList.push_back(node);
}

sg::SGNode* KXPScreen::nodeForModel(const KXModelObject* model) const
{
    // Compares addresses, unlike removeModelNode, which compares ids: another model object with
    // the same id finds nothing here.
    for (const NodeEntry& entry : m_nodeMap) {
        if (entry.first.get() == model) {
            return entry.second;
        }
    }
    return nullptr;
}

bool KXPScreen::init()
{
    if (!SGLayer::init()) {
        return false;
    }
    // Walks the buttons already in the container, so calling init before initWithModel would bind
    // none of them.
    for (KXPObjectButton* button : allButtons()) {
        const std::shared_ptr<KXModelObjectButton>& model = button->model();
        const KXTypeId type = model ? model->typeId() : KXTypeId();
        // Powerup and purchase buttons were bound by the factory; unlock buttons keep their own handler.
        if (type == KXModelObjectButtonPowerup::staticType() || type == KXModelObjectButtonPurchase::staticType() ||
            type == KXModelObjectButtonCharacterUnlock::staticType()) {
            continue;
        }
        button->setTarget(this, SG_MENU_SELECTOR(KXPScreen::buttonAction));
    }
    // Comes after the loop so that these buttons end up with the leaderboard handler and not the
    // general one.
    bindButtonAction("kGameServices", this, SG_MENU_SELECTOR(KXPScreen::leaderboardButtonAction));
    m_soundController->bindButtons();
    if (m_model && m_model->muted()) {
        setVisible(false);
    }
    return true;
}

// Each entry onto the stage counts as one showing toward the ad frequencies, not just the first.
void KXPScreen::onEnter()
{
    SGLayer::onEnter();
    showAds();
}

void KXPScreen::removeFromParent()
{
    // The children are hidden before the base call, because leaving the parent may drop the last
    // reference to this screen, and no member may be touched after that.
    if (sg::SGArray* children = m_nodeContainer->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            static_cast<sg::SGNode*>(children->objectAtIndex(i))->setVisible(false);
        }
    }
    SGLayer::removeFromParent();
}

// Buttons

std::vector<KXPObjectButton*> KXPScreen::allButtons() const
{
    // Reads the container's present children, not the map, and accepts only buttons standing
    // directly in a tagged layer. Every button returned has a model, which init and findButtons
    // rely on when they use it unchecked.
    std::vector<KXPObjectButton*> buttons;
    sg::SGArray* layers = m_nodeContainer->getChildren();
    if (layers == nullptr) {
        return buttons;
    }
    for (unsigned int i = 0; i < layers->count(); ++i) {
        auto* layer = static_cast<sg::SGNode*>(layers->objectAtIndex(i));
        if (layer->getTag() != kButtonLayerTag || layer->getChildren() == nullptr) {
            continue;
        }
        sg::SGArray* items = layer->getChildren();
        for (unsigned int j = 0; j < items->count(); ++j) {
            auto* button = dynamic_cast<KXPObjectButton*>(static_cast<sg::SGObject*>(items->objectAtIndex(j)));
            if (button != nullptr && button->model()) {
                buttons.push_back(button);
            }
        }
    }
    return buttons;
}

std::vector<KXPObjectButton*> KXPScreen::findButtons(const std::string& action) const
{
    std::vector<KXPObjectButton*> found;
    for (KXPObjectButton* button : allButtons()) {
        if (button->model()->action() == action) {
            found.push_back(button);
        }
    }
    return found;
}

KXPObjectButton* KXPScreen::findButton(const std::string& action) const
{
    const std::vector<KXPObjectButton*> found = findButtons(action);
    // When several buttons share the action, the first in container order is returned; use
    // bindButtonAction to reach them all.
    return found.empty() ? nullptr : found.front();
}

void KXPScreen::bindButtonAction(const std::string& action, sg::SGObject* target, sg::SEL_MenuHandler handler)
{
    for (KXPObjectButton* button : findButtons(action)) {
        button->setTarget(target, handler);
    }
}

void KXPScreen::bindButtonPair(const std::string& action, sg::SGObject* target, KXPButtonHandler press,
                               KXPButtonHandler release)
{
    for (KXPObjectButton* button : findButtons(action)) {
        button->setPressReleaseCallbacks(target, press, release);
    }
}

void KXPScreen::setButtonsVisible(bool visible)
{
    // Switches the whole container, so images, labels and other nodes disappear together with the
    // buttons.
    m_nodeContainer->setVisible(visible);
}

void KXPScreen::removeModelNode(const std::shared_ptr<KXModelObject>& model)
{
    if (!model) {
        return;
    }
    for (auto entry = m_nodeMap.begin(); entry != m_nodeMap.end(); ++entry) {
        if (entry->first && entry->first->id() == model->id()) {
            // Copied out because the erase below destroys the entry. Both collections forget the
            // node before it leaves its parent, since that may free it. The loop's iterator is
            // invalid after the erase, so the method returns at the first match.
            sg::SGNode* node = entry->second;
            m_nodeList.erase(std::remove(m_nodeList.begin(), m_nodeList.end(), node), m_nodeList.end());
            m_nodeMap.erase(entry);
            // A button leaves with its own layer.
            sg::SGNode* parent = node->getParent();
            if (parent != nullptr && parent->getTag() == kButtonLayerTag && parent->getParent() == m_nodeContainer) {
                parent->removeFromParentAndCleanup(true);
            } else {
                node->removeFromParentAndCleanup(true);
            }
            return;
        }
    }
}

std::shared_ptr<KXModelObjectButton> KXPScreen::buttonModelOf(sg::SGObject* sender)
{
    // Gives null for a sender without a model and for one whose model is not a button, which
    // buttonAction treats as nothing to do.
    return std::dynamic_pointer_cast<KXModelObjectButton>(KXObjectModelHolder::modelOf(sender));
}

// Transitions

void KXPScreen::setTransitionState(int state)
{
    // Setting the state the screen is already in is allowed and restarts it, which is how update
    // loops the idle animation. Images, labels and buttons are told the state; other nodes that
    // are a KXPObject only get the reset at the end.
    m_transitionState = state;
    if (m_model) {
        for (const std::shared_ptr<KXModelObject>& object : m_model->objects()) {
            sg::SGNode* node = object ? nodeForModel(object.get()) : nullptr;
            if (node == nullptr) {
                continue;
            }
            const KXTypeId type = object->typeId();
            if (type == KXModelObjectImage::staticType()) {
                if (auto* image = dynamic_cast<KXPObjectImage*>(node)) {
                    image->setAnimationState(state);
                }
            } else if (auto* button = dynamic_cast<KXPObjectButton*>(node)) {
                button->setAnimationState(state);
                button->update(0.0f);
            } else if (type == KXModelObjectLabel::staticType()) {
                if (auto* text = dynamic_cast<KXPObjectText*>(node)) {
                    text->setAnimationState(state);
                    text->update(0.0f);
                }
            }
        }
    }
    // Comes last so that the animations restart in the state just handed to the nodes.
    resetNodeAnimations();
}

void KXPScreen::resetNodeAnimations()
{
    // The screen's clock is rewound too, so calling this alone makes an open or looping idle state
    // run its full length again. Closing is timed by the schedule in runAfterTransition and is not
    // prolonged.
    m_transitionTime = 0.0f;
    if (!m_model) {
        return;
    }
    for (const std::shared_ptr<KXModelObject>& object : m_model->objects()) {
        sg::SGNode* node = object ? nodeForModel(object.get()) : nullptr;
        if (node == nullptr) {
            continue;
        }
        if (object->typeId() == KXModelObjectImage::staticType()) {
            if (auto* image = dynamic_cast<KXPObjectImage*>(node)) {
                image->restartAnimation();
                image->update(0.0f);
            }
        } else if (object->isKindOf(KXModelObjectButton::staticType())) {
            if (auto* button = dynamic_cast<KXPObjectButton*>(node)) {
                button->resetAnimationTime();
            }
        } else if (auto* runtime = dynamic_cast<KXPObject*>(node)) {
            runtime->reset();
        }
    }
}

void KXPScreen::update(float dt)
{
    m_transitionTime += dt;
    if (m_model) {
        const double elapsed = m_transitionTime;
        if (m_transitionState == KXPTransitionStateOpen) {
            // Frames divided by the frame rate give seconds: at a rate of 30, 60 opening frames
            // last 2 seconds. With 0 frames the first update already moves the screen to idle.
            if (elapsed >= m_model->openAnimationFrames() / kKXPAnimationFramesPerSecond) {
                setTransitionState(KXPTransitionStateIdle);
            }
        } else if (m_transitionState == KXPTransitionStateIdle) {
            // A looping idle state starts over from zero, and time beyond its length is dropped.
            // Without the loop flag the clock just runs on. The close state has no branch here,
            // because the deferred action ends it.
            if (m_model->idleAnimationLoop() &&
                elapsed >= m_model->idleAnimationFrames() / kKXPAnimationFramesPerSecond) {
                setTransitionState(KXPTransitionStateIdle);
            }
        }
        // A copy: a node's update may remove nodes of the screen.
        const std::vector<sg::SGNode*> nodes = m_nodeList;
        for (sg::SGNode* node : nodes) {
            // The live list is asked again before each call. A node taken out by an earlier update
            // may already be freed, so its pointer is compared but not followed.
            if (std::find(m_nodeList.begin(), m_nodeList.end(), node) != m_nodeList.end()) {
                node->update(dt);
            }
        }
    }
    // Runs after the nodes' updates, since any of them may have hidden or disabled the highlighted
    // button in this frame.
    dropUnreachableHighlight();
}

// Actions

void KXPScreen::buttonAction(sg::SGObject* sender)
{
    // Further presses are ignored while the screen closes; otherwise a second press would replace
    // the action already waiting.
    if (m_transitionState == KXPTransitionStateClose) {
        return;
    }
    std::shared_ptr<KXModelObjectButton> button = buttonModelOf(sender);
    if (!button) {
        return;
    }
    // The action keeps the model alive through its shared pointer, so it does not depend on the
    // sender still existing when the closing frames are over.
    runAfterTransition([this, button] { startFromButton(button); });
}

void KXPScreen::leaderboardButtonAction(sg::SGObject* sender)
{
    (void)sender;
    showLeaderboard();
}

void KXPScreen::startFromButton(const std::shared_ptr<KXModelObjectButton>& button)
{
    (void)button;
}

void KXPScreen::runAfterTransition(std::function<void()> action)
{
    if (!action) {
        return;
    }
    // A screen without a model or without closing frames runs the action at once, inside the
    // caller, and never enters the close state.
    const int frames = m_model ? m_model->closeAnimationFrames() : 0;
    if (frames < 1) {
        action();
        return;
    }
    // There is one slot, so a later call replaces an action still waiting. The delay uses the same
    // division as update: 60 closing frames at a rate of 30 wait 2 seconds, so the action comes
    // when the closing animation has played.
    m_deferredAction = std::move(action);
    schedule(static_cast<sg::SGTimerSelector>(&KXPScreen::runDeferredAction),
             static_cast<float>(frames / kKXPAnimationFramesPerSecond), 0, 0.0f);
    setTransitionState(KXPTransitionStateClose);
}

void KXPScreen::recoverFromMissingConnection(const std::string& port)
{
    playerLog("[%s] no connection for \"%s\": the screen stays", m_model ? m_model->key().c_str() : "", port.c_str());
    // buttonAction refuses presses in the close state, so a screen that stays would be dead to
    // them. Going back to idle makes its buttons work again; an open or idle screen is left as it
    // is.
    if (m_transitionState == KXPTransitionStateClose) {
        setTransitionState(KXPTransitionStateIdle);
    }
}

void KXPScreen::runDeferredAction(float dt)
{
    (void)dt;
    if (m_deferredAction) {
        // Taken out first: the action may hand over a new one or end this screen.
        std::function<void()> action = std::move(m_deferredAction);
        // A moved-from function has an unspecified content, so it is emptied explicitly. This
        // comes before the call, because afterwards it would wipe out an action that the call
        // itself had handed over.
        m_deferredAction = nullptr;
        // The action may remove this screen from the stage, so a reference is held until it
        // returns.
        retain();
        action();
        release();
    }
}

// Scenes and child screens

void KXPScreen::presentScene(sg::SGScene* scene)
{
    if (scene == nullptr) {
        return;
    }
    // Nothing scheduled on the old screen may fire once the new scene takes over. When this is
    // called from a deferred action, clearing the slot does not destroy the running function,
    // which runDeferredAction has moved into a local.
    unscheduleAllSelectors();
    m_deferredAction = nullptr;
    if (sg::SGArray* children = m_nodeContainer->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            static_cast<sg::SGNode*>(children->objectAtIndex(i))->setVisible(false);
        }
    }
    // The next screen is looked up by tag 0. The ads are hidden only when it is found and has no
    // banner due; with a banner due, the present one stays up across the change.
    auto* next = dynamic_cast<KXPScreen*>(scene->getChildByTag(0));
    if (next != nullptr && !next->isBannerDue()) {
        hideAds();
    }
    sg::SGDirector::sharedDirector()->replaceScene(scene);
}

void KXPScreen::addChildScreen(KXPScreen* child)
{
    if (child == nullptr) {
        return;
    }
    if (!child->isBannerDue()) {
        hideAds();
    }
    // The child is added to this screen and not to the container, so hiding the container hides
    // this screen's own nodes but not the child. close() on the child shows them again.
    m_nodeContainer->setVisible(false);
    addChild(child);
}

KXPScreenScene* KXPScreen::ownerScene()
{
    auto* parent = dynamic_cast<KXPScreen*>(getParent());
    return parent != nullptr ? parent->asScreenScene() : nullptr;
}

void KXPScreen::close()
{
    // The order matters: this screen's ads are hidden before the parent shows its own, or the
    // parent's banner would vanish too. A parent that is a game scene resumes in its own way; a
    // plain screen gets its nodes and ads back.
    stopBackgroundMusic();
    hideAds();
    auto* parent = dynamic_cast<KXPScreen*>(getParent());
    if (parent != nullptr && parent->asScreenScene() != nullptr) {
        parent->resumeFromChildScreen();
    } else if (parent != nullptr) {
        parent->m_nodeContainer->setVisible(true);
        parent->showAds();
    }
    // Last, because the parent is reached through this screen, and the removal may free it.
    removeFromParent();
}

// Advertising

void KXPScreen::showAds()
{
    if (isRemoveAds() || !m_model) {
        return;
    }
    playerLog("[%s] banner: %s interstitial: %s", m_model->key().c_str(), m_model->adBanner().c_str(),
           m_model->adInterstitial().c_str());
    // The counter is raised first and then compared. With a frequency of 3, entries one and two
    // only count, and the third shows the banner and starts again from 0. Frequencies of 1 or less
    // show it on each entry.
    m_model->setBannerCounter(m_model->bannerCounter() + 1);
    if (m_model->bannerCounter() >= m_model->adBannerFreq()) {
        m_model->setBannerCounter(0);
        KXAdController::shared()->showBanner(m_model->adBanner());
    }
    // The skip holds for one entry only. It returns before the counter is raised, so the skipped
    // entry does not bring the next interstitial closer; the banner above has already had its
    // turn.
    if (m_skipInterstitial) {
        m_skipInterstitial = false;
        return;
    }
    m_model->setInterstitialCounter(m_model->interstitialCounter() + 1);
    if (m_model->interstitialCounter() >= m_model->adInterstitialsFreq()) {
        m_model->setInterstitialCounter(0);
        KXAdController::shared()->showInterstitial(m_model->adInterstitial());
    }
}

bool KXPScreen::isBannerDue()
{
    return m_model && m_model->shouldShowBanner();
}

void KXPScreen::hideAds()
{
    playerLog("[%s] hide ads", m_model ? m_model->key().c_str() : "");
    KXAdController::shared()->hideBanner();
    KXAdController::shared()->hideInterstitial();
}

void KXPScreen::stopMusicAndHideAds()
{
    stopBackgroundMusic();
    hideAds();
}

void KXPScreen::onAdsRemoved()
{
    hideAds();
    sg::SGArray* children = m_nodeContainer->getChildren();
    if (children == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < children->count(); ++i) {
        auto* child = static_cast<sg::SGNode*>(children->objectAtIndex(i));
        if (auto* screen = dynamic_cast<KXPScreen*>(child)) {
            screen->onAdsRemoved();
        } else if (child->getTag() == kButtonLayerTag && child->getChildren() != nullptr) {
            sg::SGArray* items = child->getChildren();
            for (unsigned int j = 0; j < items->count(); ++j) {
                auto* button = dynamic_cast<KXPObjectButton*>(static_cast<sg::SGObject*>(items->objectAtIndex(j)));
                if (button == nullptr || !button->model() ||
                    button->model()->typeId() != KXModelObjectButtonPurchase::staticType()) {
                    continue;
                }
                // The exact type comparison above is what makes this unchecked cast valid.
                auto purchase = std::static_pointer_cast<KXModelObjectButtonPurchase>(button->model());
                if (purchase->type() == "kPurchaseRemoveAds") {
                    button->setVisible(false);
                }
            }
        }
    }
}

// Music

void KXPScreen::stopBackgroundMusic()
{
    sgaudio::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic(false);
}

void KXPScreen::playMusicOf(const std::shared_ptr<KXBaseModelScreen>& screen)
{
    KXSound::playDetached(screen->music(), kKXSoundChannelInterface, screen->loopMusic(), true);
}

void KXPScreen::playScreenMusic()
{
    if (!m_model) {
        return;
    }
    // The start screen takes its music afresh from the model found under its key before the choice
    // below, so a change made there is picked up.
    if (m_model->key() == "KXPScreenStart") {
        if (std::shared_ptr<KXBaseModelScreen> loaded = screenModelForName("KXPScreenStart")) {
            m_model->setMusic(loaded->music());
        }
    }
    // Music is chosen in order: the screen's own, then that of the game scene it lies on, then the
    // main menu's. A screen without music that does not lie on a game scene returns early and
    // leaves the present sound alone.
    if (m_model->music()) {
        playMusicOf(m_model);
        return;
    }
    auto* owner = dynamic_cast<KXPScreen*>(getParent());
    if (owner == nullptr || owner->asScreenScene() == nullptr) {
        return;
    }
    const std::shared_ptr<KXBaseModelScreen>& ownerModel = owner->model();
    if (ownerModel && ownerModel->music()) {
        playMusicOf(ownerModel);
        return;
    }
    // The search ends at the first model with this key, even when it has no music, and then
    // nothing is started.
    for (const std::shared_ptr<KXModelScreen>& screen : KXModelController::shared()->getModels<KXModelScreen>()) {
        if (screen->key() == "KXPScreenMainMenu") {
            if (screen->music()) {
                playMusicOf(screen);
            }
            return;
        }
    }
}

// Powerups, purchases, services

void KXPScreen::usePowerup(const std::shared_ptr<KXModelAssetPowerup>& powerup, bool aboveCharacter)
{
    (void)aboveCharacter;
    // Only coin powerups have an effect here; any other kind returns before the scores are touched
    // or saved.
    if (!powerup || powerupKindFromText(powerup->powerupType()) != KXPPowerupKind::kPowerupCoin) {
        return;
    }
    const int coins = powerup->rewardCoins();
    const int points = powerup->rewardPoints();
    KXPScoreEntry& global = KXPScoreStore::global();
    global.coins.add(coins);
    global.points.add(points);
    if (KXPScreen* current = currentScreen(); current != nullptr && current->asScreenScene() != nullptr) {
        KXPScoreEntry& scene = KXPScoreStore::current();
        // The current entry can be the global one itself. Without this comparison a reward of 10
        // coins would then be added twice and count as 20.
        if (&scene != &global) {
            scene.coins.add(coins);
            scene.points.add(points);
        }
    }
    KXPSettingsController::shared()->save();
}

void KXPScreen::powerupButtonAction(sg::SGObject* sender)
{
    auto* button = dynamic_cast<KXPObjectButtonPowerup*>(sender);
    if (button == nullptr) {
        return;
    }
    const std::shared_ptr<KXModelObjectButtonPowerup> model = button->buttonModel();
    KXPScreen* current = currentScreen();
    bool used = false;
    // The powerup works on the running game scene, which need not be the screen that owns the
    // button. With no game scene running nothing is used or taken from the inventory, yet the
    // refill below still starts.
    if (model && current != nullptr && current->asScreenScene() != nullptr) {
        const std::shared_ptr<KXModelAssetPowerup>& powerup = button->powerupAsset();
        KXPSettingsController* settings = KXPSettingsController::shared();
        if (model->unlimitedUse()) {
            current->usePowerup(powerup, model->isAboveCharacter());
            used = true;
        } else if (powerup && settings->inventoryCount(powerup) > 0) {
            current->usePowerup(powerup, model->isAboveCharacter());
            // The count is read again after the use, so a change the use made to it is not
            // overwritten: 3 becomes 2, but if the use added one, 4 becomes 3.
            settings->setInventoryCount(powerup, settings->inventoryCount(powerup) - 1);
            used = true;
        }
    }
    button->startRefill();
    if (used) {
        // The spent item and the refill it started are kept even if the run ends without a save.
        KXPSettingsController::shared()->save();
    }
}

void KXPScreen::purchaseButtonAction(sg::SGObject* sender)
{
    auto* button = dynamic_cast<KXPObjectButtonPurchase*>(sender);
    const std::shared_ptr<KXModelObjectButtonPurchase> model = button != nullptr ? button->buttonModel() : nullptr;
    // Also covers a sender that is not a purchase button, since the model is null then; below this
    // line the button is known to exist.
    if (!model) {
        return;
    }
    if (model->purchaseMethod() == "kRewardedVideos") {
        KXAdController* ads = KXAdController::shared();
        // The callback is set before the video is asked for, so that it is in place whenever the
        // reward arrives. A currency purchase completes at once, and a method other than these two
        // does nothing here.
        ads->setRewardCallback(button, KX_REWARD_CALLBACK(KXPObjectButtonPurchase::completePurchase));
        ads->showRewardedVideo(model->adNetwork());
    } else if (model->purchaseMethod() == "kInGameCurrency") {
        button->completePurchase();
    }
}

void KXPScreen::showLeaderboard()
{
    KXServices::shared()->showLeaderboard();
}

// Keys

void KXPScreen::keyUp(int keyCode)
{
    (void)keyCode;
}

void KXPScreen::keyCancelled(int keyCode)
{
    (void)keyCode;
}

std::vector<sg::SGMenuItem*> KXPScreen::menuItemsInMapOrder() const
{
    // Nodes that are items themselves come first, then items nested inside nodes. For a map
    // holding a panel with item A inside, followed by button B, the result is B, A. The first
    // match in this order wins in highlightedItem and moveHighlight.
    std::vector<sg::SGMenuItem*> items;
    for (const NodeEntry& entry : m_nodeMap) {
        if (auto* item = dynamic_cast<sg::SGMenuItem*>(entry.second)) {
            items.push_back(item);
        }
    }
    for (const NodeEntry& entry : m_nodeMap) {
        addItemsUnder(entry.second, items);
    }
    return items;
}

void KXPScreen::addItemsUnder(sg::SGNode* node, std::vector<sg::SGMenuItem*>& items)
{
    sg::SGArray* children = node != nullptr ? node->getChildren() : nullptr;
    if (children == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < children->count(); ++i) {
        auto* child = static_cast<sg::SGNode*>(children->objectAtIndex(i));
        // A nested screen is skipped with everything under it, so its items are never mixed with
        // this screen's.
        if (dynamic_cast<KXPScreen*>(child) != nullptr) {
            continue;
        }
        auto* item = dynamic_cast<sg::SGMenuItem*>(child);
        // An item found in the first pass is not added twice, but the walk still goes down into
        // it, since it may have items of its own.
        if (item != nullptr && std::find(items.begin(), items.end(), item) == items.end()) {
            items.push_back(item);
        }
        addItemsUnder(child, items);
    }
}

bool KXPScreen::isReachableByKeys(const sg::SGMenuItem* item) const
{
    return item->isEnabled() && item->isShownUpTo(this);
}

sg::SGPoint KXPScreen::keyPosition(sg::SGMenuItem* item) const
{
    sg::SGPoint at = item->getPosition();
    // Each parent's transform is applied on the way up to the container, which puts all items in
    // one coordinate space. An item at (10, 5) in a panel shifted by (100, 0) ends at (110, 5).
    for (sg::SGNode* node = item->getParent(); node != nullptr && node != m_nodeContainer; node = node->getParent()) {
        at = sg::pointApplyAffineTransform(at, node->nodeToParentTransform());
    }
    return at;
}

void KXPScreen::dropUnreachableHighlight()
{
    std::vector<sg::SGMenuItem*> dropped;
    for (sg::SGMenuItem* item : menuItemsInMapOrder()) {
        if (item->isHighlighted() && !isReachableByKeys(item)) {
            item->retain();
            dropped.push_back(item);
        }
    }
    // Held until all are done: letting go of one may change the screen's nodes.
    for (sg::SGMenuItem* item : dropped) {
        item->setHighlighted(false);
    }
    for (sg::SGMenuItem* item : dropped) {
        item->release();
    }
}

sg::SGMenuItem* KXPScreen::highlightedItem() const
{
    for (sg::SGMenuItem* item : menuItemsInMapOrder()) {
        if (item->isHighlighted()) {
            return item;
        }
    }
    return nullptr;
}

void KXPScreen::holdHighlightedButton(const sg::SGPressRecord::Holder& key)
{
    sg::SGPressRecord& record = sg::SGPressRecord::shared();
    // The key is turned into a separate holder for the highlight. pressHighlightedButton derives
    // the same one, which is how the release finds the item recorded at key down, even if the
    // highlight has moved since.
    const sg::SGPressRecord::Holder hold = KXPInputKeyTarget::highlightHoldOf(key);
    // Held already: only the key's own end lets go of it.
    if (record.holds(hold)) {
        return;
    }
    sg::SGMenuItem* item = highlightedItem();
    // A hidden or greyed-out button is out of the keys' reach, highlighted or not.
    if (item != nullptr && isReachableByKeys(item)) {
        // Taking the press may run code that removes this screen, so a reference is held across
        // it.
        retain();
        record.press(hold, this, item);
        release();
    }
}

void KXPScreen::pressHighlightedButton(const sg::SGPressRecord::Holder& key)
{
    playerLog("press hilight button");
    // The screen lives through the activation, which may take it off the stage.
    retain();
    {
        // Only what the key's own press held: a key that went down on nothing presses nothing.
        const sg::SGPressRecord::Released released =
            sg::SGPressRecord::shared().release(KXPInputKeyTarget::highlightHoldOf(key));
        for (sg::SGMenuItem* item : released.items) {
            // Checked anew for each item, since activating one may hide or disable the next. Items
            // recorded for another screen, or for one that has since gone, are let go without
            // being activated.
            if (!released.screenGone && released.screen == this && isReachableByKeys(item)) {
                playerLog("button activated");
                item->activate();
            }
        }
    }
    // Dropped only after the inner block has destroyed the released record, because this may be
    // the last reference to the screen.
    release();
}

void KXPScreen::highlightDefaultButton()
{
    playerLog("KXPScreenUi -  hilightDefaultButton");
    sg::SGMenuItem* best = nullptr;
    int bestDepth = 0;
    for (const NodeEntry& entry : m_nodeMap) {
        auto* item = dynamic_cast<sg::SGMenuItem*>(entry.second);
        if (item == nullptr || !entry.first || !isReachableByKeys(item)) {
            continue;
        }
        const int depth = entry.first->zDepth();
        // Among direct items the greatest depth wins, and on a tie the later one: depths 2, 5, 5
        // give the second 5. Negative depths are never chosen.
        if (depth >= 0 && (best == nullptr || depth >= bestDepth)) {
            best = item;
            bestDepth = depth;
        }
    }
    for (const NodeEntry& entry : m_nodeMap) {
        const int depth = entry.first ? entry.first->zDepth() : -1;
        // A nested item needs a strictly greater depth than the best so far, measured on the map
        // entry that contains it. Against a best of 5, an entry at 5 is passed over and one at 6
        // wins with its first reachable item.
        if (depth < 0 || (best != nullptr && depth <= bestDepth)) {
            continue;
        }
        std::vector<sg::SGMenuItem*> added;
        addItemsUnder(entry.second, added);
        for (sg::SGMenuItem* item : added) {
            if (isReachableByKeys(item)) {
                best = item;
                bestDepth = depth;
                break;
            }
        }
    }
    if (best != nullptr) {
        best->setHighlighted(true);
    }
}

void KXPScreen::moveHighlight(int direction)
{
    playerLog("hlight button: %d", direction);
    const std::vector<sg::SGMenuItem*> items = menuItemsInMapOrder();
    sg::SGMenuItem* current = nullptr;
    for (sg::SGMenuItem* item : items) {
        if (item->isHighlighted()) {
            current = item;
            break;
        }
    }
    // With no highlight yet, the first reachable item receives it and the move then goes on from
    // there, so a single key press can both set and move the highlight.
    if (current == nullptr) {
        for (sg::SGMenuItem* item : items) {
            if (isReachableByKeys(item)) {
                current = item;
                current->setHighlighted(true);
                break;
            }
        }
    }
    // Every shown button (the highlight included when it is one), in map order; `from` is the
    // highlight's index there, or the number of them before it when it is not one of them.
    std::vector<sg::SGMenuItem*> buttons;
    std::vector<sg::SGPoint> places;
    std::size_t from = 0;
    for (sg::SGMenuItem* item : items) {
        // Changes only at the highlighted item. For A, B, C with B highlighted it becomes 1. If B
        // is reachable, index 1 is B itself; if B is hidden, the list is A, C and 1 is the number
        // of buttons before it.
        from = item == current ? buttons.size() : from;
        // A hidden or disabled button would hold a highlight nobody sees.
        if ((item == current || !item->isHighlighted()) && isReachableByKeys(item)) {
            buttons.push_back(item);
            places.push_back(keyPosition(item));
        }
    }
    const bool fromButton = current != nullptr && isReachableByKeys(current);
    const sg::SGPoint position =
        fromButton ? places[from] : current != nullptr ? keyPosition(current) : sg::SGPoint(0.0f, 0.0f);
    playerLog("selected button pos: %f %f", position.x, position.y);
    if (current == nullptr) {
        return;
    }
    // Worked out again only when a button was shown, hidden, moved or added since the last press.
    m_arrows.setPlaces(places);
    std::vector<std::size_t> ties;
    // A reachable highlight is named by its index among the places. One that is hidden or disabled
    // is not in the list, so the search starts from its position instead.
    const std::size_t to = fromButton ? m_arrows.target(from, direction, &ties)
                                      : m_arrows.targetFromPlace(position, from, direction, &ties);
    for (const std::size_t tie : ties) {
        playerLog("checking buttons with same axis distance: %f %f", places[tie].x, places[tie].y);
    }
    if (to == KXPArrowNavigation::kStays) {
        return;
    }
    // Buttons and places are filled in step, so an index from the arrow search fits both.
    sg::SGMenuItem* target = buttons[to];
    if (current != nullptr) {
        current->setHighlighted(false);
    }
    target->setHighlighted(true);
}
