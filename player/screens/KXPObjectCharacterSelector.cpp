/*
 * Lays the store's characters out as a row of icons and turns touches, taps and button presses
 * into a current index, a stored selection and unlocks. init builds labels, icons and buttons
 * once; from then on update does the moving, while the touch methods just leave an offset, a speed
 * and a drag flag for it to use. While the strip is dragged or flung, its position decides the
 * current index; at rest the current index decides where the strip glides. The confirmed index
 * mirrors the selection in the settings, so that update can tell a change made elsewhere from its
 * own. Coin purchases finish inside unlock, whereas videos and web links finish later through
 * completeUnlock.
 */
#include "player/screens/KXPObjectCharacterSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "audio/sound/KXSound.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/components/KXModelComponentCharacterIcon.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/objects/KXModelObjectCharacterSelector.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/director/SGDirector.h"
#include "engine/input/SGTouch.h"
#include "engine/input/SGTouchDispatcher.h"
#include "engine/labels/SGLabelBMFont.h"
#include "engine/menus/SGMenu.h"
#include "engine/menus/SGMenuItemSprite.h"
#include "engine/sprites/SGSprite.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPColorSprite.h"
#include "player/screens/KXPFramedMenuItem.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPUnlockWallet.h"
#include "player/services/KXAdController.h"
#include "player/services/KXServices.h"

namespace {

constexpr int kSelectorSoundChannel = 0;
// Updates between opening a web link and the unlock it pays for.
constexpr int kWebUnlockUpdates = 10;
// A fling slower than this settles; faster, the character passing the middle becomes current.
constexpr float kSettleSpeed = 2.0f;
// Limits the speed left for a fling, not the drag itself: a finger jump of 80 gives 80 * 1.2 = 96,
// which moves the target by 96 but starts the fling at 50.
constexpr float kMaxDragSpeed = 50.0f;

std::shared_ptr<KXModelComponentCharacterIcon> iconOf(const std::shared_ptr<KXModelAssetCharacter>& character)
{
    const auto icons = character->children<KXModelComponentCharacterIcon>();
    return icons.empty() ? nullptr : icons.front();
}

// A price of 0 does not count, so such a character gets no price label, although unlock still
// takes the coin branch for it by its method alone.
bool isCoinPriced(const std::shared_ptr<KXModelAssetCharacter>& character)
{
    return character->price() != 0.0f && character->purchaseMethod() == "kInGameCurrency";
}

// Negative indexes are turned away before the cast, which would make 4294967295 out of -1.
bool isUnlocked(int index)
{
    return index >= 0 && KXPSettingsController::shared()->isCharacterUnlocked(static_cast<std::uint32_t>(index));
}

void setShown(sg::SGNode* node, bool visible)
{
    if (node != nullptr) {
        node->setVisible(visible);
    }
}

void play(KXSound* sound)
{
    if (sound != nullptr) {
        sound->play(false, false);
    }
}

} // namespace

KXPObjectCharacterSelector::KXPObjectCharacterSelector(std::shared_ptr<KXModelObjectCharacterSelector> model)
    : m_model(std::move(model))
{
}

KXPObjectCharacterSelector::~KXPObjectCharacterSelector()
{
    delete m_unlockYesSound;
    delete m_unlockNoSound;
}

KXPObjectCharacterSelector* KXPObjectCharacterSelector::create(
    const std::shared_ptr<KXModelObjectCharacterSelector>& model, KXPScreen* owner)
{
    if (!model || characters().empty()) {
        return nullptr;
    }
    auto* selector = new KXPObjectCharacterSelector(model);
    selector->m_owner = owner;
    if (owner != nullptr) {
        // Taken over before init, because the update that closes init already compares the owner's
        // state and clock with these and reads the model's curves for this state.
        selector->m_animationState = owner->transitionState();
        selector->m_ownerTime = owner->transitionTime();
    }
    if (!selector->init()) {
        delete selector;
        return nullptr;
    }
    selector->autorelease();
    // Set after init, whose update has already written a position from the model's curve and would
    // otherwise replace this one.
    selector->setPosition(model->randomPosition());
    selector->setRotation(model->randomRotation());
    return selector;
}

// Asks the store again on every call, while m_items is filled once in init. Code that reads a
// character therefore checks its index against this list, and code that reads an icon stays within
// m_items.
std::vector<std::shared_ptr<KXModelAssetCharacter>> KXPObjectCharacterSelector::characters()
{
    return KXModelController::shared()->getModels<KXModelAssetCharacter>();
}

// With 12 icons a stored 15 becomes 11 and -3 becomes 0. The empty case returns early because
// std::clamp must not be given an upper bound (-1) below its lower one (0).
int KXPObjectCharacterSelector::clampedIndex(int index) const
{
    if (m_items.empty()) {
        return -1;
    }
    return std::clamp(index, 0, static_cast<int>(m_items.size()) - 1);
}

// The returned icon belongs to the node tree: release gives up the reference from new once
// addChild has taken the icon, so callers must not release it again. Null means there is nothing
// to draw, and callers treat it as a missing icon.
KXPAnimationObject* KXPObjectCharacterSelector::makeIcon(const std::shared_ptr<KXModelAnimation>& animation)
{
    if (!animation || animation->objects().empty()) {
        return nullptr;
    }
    auto* icon = new KXPAnimationObject(animation, false);
    icon->setOpacityFactor(m_model->opacity(0, 0.0f));
    icon->setWorldLayer(nullptr);
    addChild(icon, getZOrder());
    icon->release();
    return icon;
}

bool KXPObjectCharacterSelector::init()
{
    if (!SGNode::init() || !m_model) {
        return false;
    }
    const int selected = KXPSettingsController::shared()->selectedCharacter();
    // Kept unclamped, since update compares it with the raw stored value. With 12 characters and a
    // stored 15, keeping 11 here would look like a selection made elsewhere.
    m_confirmedIndex = selected;

    // Without a font neither label exists, which is why later code tests both for null. They sit
    // on either side of the icons: a spacing of 10 puts the price at y = -40 and the name at y =
    // 30.
    if (const auto font = KXModelController::shared()->getModel<KXModelFont>(m_model->labelNameFontId())) {
        const float spacing = m_model->labelVerticalSpacing();
        m_priceLabel = font->createLabel();
        if (m_priceLabel != nullptr) {
            m_priceLabel->setAlignment(sg::kTextAlignmentCenter);
            m_priceLabel->setAnchorPoint(sg::SGPoint(0.5f, 0.5f));
            m_priceLabel->setScale(0.9f);
            m_priceLabel->setPosition(sg::SGPoint(0.0f, -30.0f - spacing));
            addChild(m_priceLabel);
            m_priceLabel->release();
        }
        if (m_model->labelVisibility()) {
            m_nameLabel = font->createLabel();
            if (m_nameLabel != nullptr) {
                m_nameLabel->setAlignment(sg::kTextAlignmentCenter);
                m_nameLabel->setAnchorPoint(sg::SGPoint(0.5f, 0.5f));
                m_nameLabel->setPosition(sg::SGPoint(0.0f, spacing + 20.0f));
                addChild(m_nameLabel);
                m_nameLabel->release();
            }
        }
    }

    for (const std::shared_ptr<KXModelAssetCharacter>& character : characters()) {
        KXPCharacterSelectorItem item;
        if (const auto icon = iconOf(character)) {
            item.regular = makeIcon(icon->regularIcon());
            item.selected = makeIcon(icon->selectedIcon());
            item.locked = makeIcon(icon->lockedIcon());
        }
        // Only the regular icon has a fallback; the selected and locked ones may stay null, and
        // refreshIcons then shows the regular one in their place.
        if (item.regular == nullptr) {
            item.regular = makeIcon(character->defaultAnimation());
        }
        // Pushed even if no icon could be made, so that an item's place in m_items stays equal to
        // its character's index.
        m_items.push_back(item);
    }
    // Must follow the loop, because clamping needs the number of items, and the labels, because
    // showCharacter fills them in.
    m_currentIndex = clampedIndex(selected);
    showCharacter(m_currentIndex);

    buildSuggestionButton();
    buildUnlockButton();

    if (const auto yes = m_model->unlockYes()) {
        m_unlockYesSound = new KXSound(yes, kSelectorSoundChannel);
    }
    if (const auto no = m_model->unlockNo()) {
        m_unlockNoSound = new KXSound(no, kSelectorSoundChannel);
    }

    refreshIcons();
    updateSuggestion(0.0f);
    // A step of no time gives icons, opacity and buttons their first state before a frame is
    // drawn. The strip starts at offset 0, so it glides from the first character to the selected
    // one over the following updates.
    update(0.0f);
    return true;
}

void KXPObjectCharacterSelector::addButtonMenu(sg::SGMenuItemSprite* item, const sg::SGPoint& menuPosition)
{
    sg::SGMenu* menu = sg::SGMenu::create(true);
    menu->setAnchorPoint(sg::SGPoint(0.0f, 0.0f));
    menu->setPosition(menuPosition);
    const int depth = m_model->zDepth();
    // The priority is the negated depth, so 5 becomes -5. The smallest int has no positive
    // counterpart and negating it would overflow, hence the largest int for that case.
    menu->setTouchPriority(depth == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -depth);
    addChild(menu);
    menu->addChild(item);
}

void KXPObjectCharacterSelector::buildSuggestionButton()
{
    const std::shared_ptr<KXModelAnimation> animation = m_model->unlockSuggestion();
    if (!animation || animation->objects().empty() || !animation->objects().front()) {
        return;
    }
    const std::shared_ptr<KXModelObject> object = animation->objects().front();
    const std::shared_ptr<KXModelSpriteContainer> image = object->mainAnimation();
    sg::SGSprite* normal = KXPObjectButton::spriteOf(image);
    if (normal == nullptr) {
        return;
    }
    sg::SGSprite* selected = KXPObjectButton::tinted(KXPObjectButton::spriteOf(image), 128);
    sg::SGSprite* disabled = KXPObjectButton::tinted(KXPObjectButton::spriteOf(image), 60);
    m_suggestionButton = KXPFramedMenuItem::create(normal, selected, disabled, this,
                                                      SG_MENU_SELECTOR(KXPObjectCharacterSelector::suggestionPressed));
    addButtonMenu(m_suggestionButton, sg::SGPoint(0.0f, 0.0f));
    m_suggestionButton->setPosition(object->position(0, 0.0f));
    m_suggestionButton->setRotation(object->rotation(0, 0.0f));
    // Kept as the base of the pulse; updateSuggestion multiplies this value and not the button's
    // present scale, so the size does not drift.
    m_suggestionScale = object->scale(0, 0.0f);
    m_suggestionButton->setScaleX(m_suggestionScale.x);
    m_suggestionButton->setScaleY(m_suggestionScale.y);
}

// There are two forms. An animation of one object becomes an ordinary button made from that
// object's image. One with several objects is drawn by an animation node of its own, and a button
// with blank sprites is laid over it to take the taps; update shows and hides the two together.
void KXPObjectCharacterSelector::buildUnlockButton()
{
    const std::shared_ptr<KXModelAnimation> animation = m_model->unlockButton();
    if (!animation || animation->objects().empty()) {
        return;
    }
    const auto& objects = animation->objects();
    if (objects.size() == 1) {
        const std::shared_ptr<KXModelObject>& object = objects.front();
        const std::shared_ptr<KXModelSpriteContainer> image = object ? object->mainAnimation() : nullptr;
        sg::SGSprite* normal = KXPObjectButton::spriteOf(image);
        if (normal == nullptr) {
            return;
        }
        sg::SGSprite* selected = KXPObjectButton::tinted(KXPObjectButton::spriteOf(image), 128);
        sg::SGSprite* disabled = KXPObjectButton::tinted(KXPObjectButton::spriteOf(image), 60);
        m_unlockButton = KXPFramedMenuItem::create(normal, selected, disabled, this,
                                                      SG_MENU_SELECTOR(KXPObjectCharacterSelector::unlockPressed));
        addButtonMenu(m_unlockButton, sg::SGPoint(0.0f, 0.0f));
        m_unlockButton->setPosition(object->position(0, 0.0f));
        m_unlockButton->setRotation(object->rotation(0, 0.0f));
        const sg::SGPoint scale = object->scale(0, 0.0f);
        m_unlockButton->setScaleX(scale.x);
        m_unlockButton->setScaleY(scale.y);
        return;
    }
    m_unlockAnimation = new KXPAnimationObject(animation, true);
    addChild(m_unlockAnimation);
    m_unlockAnimation->release();
    m_unlockAnimation->updateBoundingBox();
    const sg::SGRect box = m_unlockAnimation->boundingBox();
    sg::SGSprite* normal = createColorSprite(box.size, 0, 0, 0, 0);
    sg::SGSprite* selected = createColorSprite(box.size, 0, 0, 0, 0);
    m_unlockButton = KXPFramedMenuItem::create(normal, selected, nullptr, this,
                                                  SG_MENU_SELECTOR(KXPObjectCharacterSelector::unlockPressed));
    addButtonMenu(m_unlockButton, box.origin);
    // The tappable area lies on the highest piece.
    std::shared_ptr<KXModelObject> top;
    for (const std::shared_ptr<KXModelObject>& object : objects) {
        // The strict comparison keeps the first of several pieces that share the highest depth.
        if (object && (!top || object->zDepth() > top->zDepth())) {
            top = object;
        }
    }
    if (top) {
        m_unlockButton->setContentSize(top->defaultSize(0.0f));
        // The menu stands at the box's origin, so that origin is taken off again. With an origin
        // of (-40, -20) and a piece at (10, 5), the button gets (50, 25) in the menu, which is
        // (10, 5) in the selector.
        m_unlockButton->setPosition(top->position(0, 0.0f) - box.origin);
    }
}

void KXPObjectCharacterSelector::onEnter()
{
    SGNode::onEnter();
    // The flag keeps registration and removal paired, so entering twice without an exit does not
    // add the delegate a second time.
    if (!m_registered) {
        sg::SGDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, 0, false);
        m_registered = true;
    }
}

void KXPObjectCharacterSelector::onExit()
{
    if (m_registered) {
        // The dispatcher holds the selector while registered; leaving the stage lets it go.
        sg::SGDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
        m_registered = false;
    }
    SGNode::onExit();
}

void KXPObjectCharacterSelector::setCurrentIndex(int index)
{
    m_currentIndex = index;
    showCharacter(index);
}

void KXPObjectCharacterSelector::showCharacter(int index)
{
    const auto all = characters();
    if (index < 0 || static_cast<std::size_t>(index) >= all.size()) {
        return;
    }
    const std::shared_ptr<KXModelAssetCharacter>& character = all[static_cast<std::size_t>(index)];
    if (m_priceLabel != nullptr) {
        if (isCoinPriced(character)) {
            m_priceLabel->setVisible(true);
            m_priceLabel->setString(std::to_string(static_cast<int>(character->price())).c_str());
        } else {
            m_priceLabel->setVisible(false);
        }
    }
    if (m_nameLabel != nullptr) {
        m_nameLabel->setString(character->name().c_str());
    }
    // Showing an unlocked character also selects it in the settings, so flinging past one is
    // enough to select it. The value is read back into m_confirmedIndex so that update does not
    // take this write for a change from elsewhere.
    if (isUnlocked(index)) {
        KXPSettingsController* settings = KXPSettingsController::shared();
        settings->setSelectedCharacter(index);
        m_confirmedIndex = settings->selectedCharacter();
    }
}

// An unlocked character shows its selected icon when it is current and its regular icon otherwise;
// a locked one shows its locked icon. Where the special icon is missing, the regular one is shown
// instead. Must run again after a change of the current index or of an unlock.
void KXPObjectCharacterSelector::refreshIcons()
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const KXPCharacterSelectorItem& item = m_items[i];
        if (isUnlocked(static_cast<int>(i))) {
            if (item.selected != nullptr) {
                const bool current = static_cast<int>(i) == m_currentIndex;
                item.selected->setVisible(current);
                setShown(item.regular, !current);
            } else {
                setShown(item.regular, true);
            }
            setShown(item.locked, false);
        } else {
            setShown(item.selected, false);
            if (item.locked != nullptr) {
                item.locked->setVisible(true);
                setShown(item.regular, false);
            } else {
                setShown(item.regular, true);
            }
        }
    }
}

void KXPObjectCharacterSelector::setAnimationState(int state)
{
    m_animationState = state;
    m_elapsed = 0.0f;
}

void KXPObjectCharacterSelector::followOwnerState()
{
    if (m_owner == nullptr) {
        return;
    }
    const int state = m_owner->transitionState();
    const float time = m_owner->transitionTime();
    // The screen's clock starts again whenever it enters a state, the same one included.
    if (state != m_animationState || time < m_ownerTime) {
        setAnimationState(state);
    }
    // Stored on every update, so the test above compares with the previous update: a time of 0.8
    // followed by 0.1 in the same state means the state was entered again.
    m_ownerTime = time;
}

// The order matters: the owner's state comes first because the opacity and position curves below
// use it, then a due unlock and a selection made elsewhere, as both can change what the strip
// shows, then the movement, and last the buttons for the resulting current character.
void KXPObjectCharacterSelector::update(float dt)
{
    followOwnerState();
    m_elapsed += dt;

    if (m_pendingUnlock) {
        // unlock sets the counter to 10, so the unlock happens in the tenth update after it. The
        // flag is cleared first, which makes it run once per request; pressing again while waiting
        // starts the count anew.
        if (--m_pendingFrames <= 0) {
            m_pendingUnlock = false;
            completeUnlock();
            refreshIcons();
        }
    }

    const int selected = KXPSettingsController::shared()->selectedCharacter();
    // The selection was changed outside this class; the strip takes that character as current and
    // glides to it below.
    if (m_confirmedIndex != selected) {
        m_confirmedIndex = selected;
        m_currentIndex = clampedIndex(selected);
        refreshIcons();
    }

    const float spread = m_model->spread();
    const float speed = std::fabs(m_velocity);
    if (m_dragging) {
        // The touches move the strip.
    } else if (speed > kSettleSpeed) {
        // Friction is counted in updates, not in time: 6% of the speed goes each time, so a fling
        // of 50 needs about 50 updates to fall to 2. On the first or last character the factor is
        // 0.94 * 0.7 = 0.658, which stops the strip soon after it reaches an end.
        m_velocity *= 0.94f;
        m_targetOffset += m_velocity;
        if (m_currentIndex == 0 || m_currentIndex == static_cast<int>(m_items.size()) - 1) {
            m_velocity *= 0.7f;
        }
    } else {
        // The resting place is minus index times spread, which brings the current icon to x = 0.
        // Together with the smoothing below, each update closes 7.5% of the gap: at offset 0 with
        // a resting place of -200, the target becomes -60 and the smoothed offset -15.
        m_targetOffset = (-static_cast<float>(m_currentIndex) * spread) * 0.3f + m_smoothedOffset * 0.7f;
    }
    m_smoothedOffset = m_targetOffset * 0.25f + m_smoothedOffset * 0.75f;

    const float opacity = m_model->opacity(m_animationState, m_elapsed);
    // Cut to a whole number and used with strict comparisons, so neighbouring icons cannot both
    // count as the middle one: a spread of 75 gives 37, and x must lie between -37 and 37. A
    // spread below 2 gives 0, and then no icon qualifies.
    const int half = static_cast<int>(spread * 0.5f);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const sg::SGPoint point(m_smoothedOffset + spread * static_cast<float>(i), 0.0f);
        const KXPCharacterSelectorItem& item = m_items[i];
        for (KXPAnimationObject* icon : {item.regular, item.selected, item.locked}) {
            if (icon != nullptr) {
                icon->setOpacityFactor(opacity);
                icon->setPosition(point);
                icon->update(dt);
            }
        }
        // The position may choose the current character only during a drag or a fling. After a tap
        // from 2 to 3, icon 2 is still in the middle and would otherwise take the index straight
        // back.
        if (point.x > static_cast<float>(-half) && point.x < static_cast<float>(half) &&
            (speed > kSettleSpeed || m_dragging)) {
            m_currentIndex = static_cast<int>(i);
            showCharacter(m_currentIndex);
            refreshIcons();
        }
    }

    const auto all = characters();
    // Decided afresh on every update, so an unlock or a change of the current character needs no
    // separate call to switch the price and the unlock button.
    if (m_currentIndex >= 0 && static_cast<std::size_t>(m_currentIndex) < all.size()) {
        if (isUnlocked(m_currentIndex)) {
            setShown(m_priceLabel, false);
            setShown(m_unlockButton, false);
            setShown(m_unlockAnimation, false);
        } else {
            setShown(m_priceLabel, isCoinPriced(all[static_cast<std::size_t>(m_currentIndex)]));
            setShown(m_unlockButton, true);
            setShown(m_unlockAnimation, true);
        }
    }

    updateSuggestion(dt);
    setPosition(m_model->position(m_animationState, m_elapsed));
}

// m_suggestionIndex holds the suggested character, -1 while one is sought, or -2 once a suggestion
// has been pressed, which ends the search for this selector. A suggestion, once picked, stays
// until its character is unlocked; then the search starts again, in this same call.
void KXPObjectCharacterSelector::updateSuggestion(float dt)
{
    if (m_suggestionIndex >= 0 && isUnlocked(m_suggestionIndex)) {
        m_suggestionIndex = -1;
    }
    if (m_suggestionIndex == -1) {
        const auto all = characters();
        std::vector<int> candidates;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i]->purchaseMethod() == "kInGameCurrency" && !isUnlocked(static_cast<int>(i)) &&
                KXPUnlockWallet::canPay(all[i]->price())) {
                candidates.push_back(static_cast<int>(i));
            }
        }
        if (!candidates.empty()) {
            m_suggestionIndex = candidates[static_cast<std::size_t>(::random()) % candidates.size()];
        }
    }
    if (m_suggestionButton == nullptr) {
        return;
    }
    if (m_suggestionIndex < 0) {
        m_suggestionButton->setVisible(false);
        return;
    }
    m_suggestionPhase += dt * 3.0f;
    // The sine is divided by 20, so the scale swings 5% either way: a base of 2 moves between 1.9
    // and 2.1.
    const float s = std::sin(m_suggestionPhase) / 20.0f;
    m_suggestionButton->setVisible(true);
    m_suggestionButton->setScaleX((1.0f + s) * m_suggestionScale.x);
    m_suggestionButton->setScaleY((1.0f + s) * m_suggestionScale.y);
}

// The touch area is 100 by 100 units times the model's scale, centred on the selector and
// independent of the icons' sizes: a scale of (3, 1) accepts x from -150 to 150 and y from -50 to
// 50, edges included.
bool KXPObjectCharacterSelector::containsTouch(sg::SGTouch* touch)
{
    const sg::SGPoint scale = m_model->scale(0, 0.0f);
    const float width = scale.x * 100.0f;
    const float height = scale.y * 100.0f;
    const sg::SGPoint local = convertToNodeSpace(touch->getLocation());
    return local.x >= -width * 0.5f && local.x <= width * 0.5f && local.y >= -height * 0.5f &&
           local.y <= height * 0.5f;
}

bool KXPObjectCharacterSelector::touchBegan(sg::SGTouch* touch, sg::SGEvent* /*event*/)
{
    if (!isVisible()) {
        return false;
    }
    // Cleared before the area is tested, so a touch outside the strip stops a running fling as
    // well, and the strip then settles on the current character.
    m_velocity = 0.0f;
    return containsTouch(touch);
}

void KXPObjectCharacterSelector::touchMoved(sg::SGTouch* touch, sg::SGEvent* /*event*/)
{
    if (!isVisible()) {
        return;
    }
    // A drag has to start inside the area but goes on when the finger leaves it.
    if (containsTouch(touch)) {
        m_dragging = true;
    } else if (!m_dragging) {
        refreshIcons();
        return;
    }
    const float d = (touch->getLocation().x - touch->getPreviousLocation().x) * 1.2f;
    m_targetOffset += d;
    // Overwritten by each move, so the fling after the finger lifts has the speed of the last
    // move: a final step of 10 leaves 12.
    m_velocity = std::clamp(d, -kMaxDragSpeed, kMaxDragSpeed);
    refreshIcons();
}

void KXPObjectCharacterSelector::touchEnded(sg::SGTouch* touch, sg::SGEvent* /*event*/)
{
    if (!isVisible()) {
        return;
    }
    if (m_dragging) {
        // The speed is left as it is; with the flag down, the next update either carries it on as
        // a fling or, at 2 or less, lets the strip settle.
        m_dragging = false;
        refreshIcons();
        return;
    }
    // A tap: the icon k places right of the middle moves k characters on ("Spread" of 0 or less:
    // no step).
    const float x = convertToNodeSpace(touch->getLocation()).x;
    const int step = m_model->tapStep(x);
    // Added in a wider type so that a huge step cannot overflow an int. A tap past either end
    // changes nothing: from character 1, a step of -2 gives -1 and is ignored.
    const long long next = static_cast<long long>(m_currentIndex) + step;
    if (next >= 0 && next < static_cast<long long>(m_items.size())) {
        m_currentIndex = static_cast<int>(next);
        showCharacter(m_currentIndex);
    }
    refreshIcons();
}

void KXPObjectCharacterSelector::touchCancelled(sg::SGTouch* /*touch*/, sg::SGEvent* /*event*/)
{
}

void KXPObjectCharacterSelector::unlockPressed(sg::SGObject* /*sender*/)
{
    unlock(m_currentIndex);
}

void KXPObjectCharacterSelector::suggestionPressed(sg::SGObject* /*sender*/)
{
    if (m_suggestionIndex < 0) {
        return;
    }
    m_currentIndex = m_suggestionIndex;
    unlock(m_currentIndex);
    // Set whether or not the purchase succeeded, so the button goes away at the next update and no
    // new suggestion is picked.
    m_suggestionIndex = -2;
    // Comes after unlock, so that a character just bought already counts as unlocked and is
    // selected; after a failed purchase this merely updates the labels.
    showCharacter(m_currentIndex);
}

// Coins are settled at once with a yes or no sound. A video leaves the unlock to the reward
// callback, and a web link leaves it to the countdown in update. An unknown method changes
// nothing.
void KXPObjectCharacterSelector::unlock(int index)
{
    const auto all = characters();
    if (index >= 0 && static_cast<std::size_t>(index) < all.size()) {
        const std::shared_ptr<KXModelAssetCharacter>& character = all[static_cast<std::size_t>(index)];
        const std::string& method = character->purchaseMethod();
        if (method == "kInGameCurrency") {
            if (KXPUnlockWallet::buyCharacter(index, character->price())) {
                m_confirmedIndex = KXPSettingsController::shared()->selectedCharacter();
                play(m_unlockYesSound);
            } else {
                play(m_unlockNoSound);
            }
        } else if (method == "kRewardedVideos") {
            KXAdController* ads = KXAdController::shared();
            // Registered before the video is shown, so that the reward has somewhere to go however
            // soon it arrives.
            ads->setRewardCallback(this, KX_REWARD_CALLBACK(KXPObjectCharacterSelector::completeUnlock));
            ads->showRewardedVideo(character->adNetwork());
        } else if (method == "kWebLink") {
            if (!character->webLink().empty()) {
                // A refused link is logged by the service; the unlock follows all the same.
                KXServices::shared()->openUrl(character->webLink().c_str());
            }
            m_pendingUnlock = true;
            m_pendingFrames = kWebUnlockUpdates;
        }
    }
    refreshIcons();
}

void KXPObjectCharacterSelector::completeUnlock()
{
    const auto all = characters();
    if (m_currentIndex < 0 || static_cast<std::size_t>(m_currentIndex) >= all.size()) {
        return;
    }
    KXPSettingsController* settings = KXPSettingsController::shared();
    settings->unlockCharacter(static_cast<std::uint32_t>(m_currentIndex));
    settings->setSelectedCharacter(m_currentIndex);
    m_confirmedIndex = settings->selectedCharacter();
    // The completion of a video or link unlock plays the "Unlock No" sound.
    play(m_unlockNoSound);
    // Saved after both writes, so that the unlock and the new selection are stored together.
    settings->save();
    refreshIcons();
}
