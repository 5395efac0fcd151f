#include "engine/menus/SGMenu.h"

#include <algorithm>
#include <cstdarg>

#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/menus/SGMenuItem.h"
#include "engine/menus/SGPressRecord.h"
#include "engine/math/SGRect.h"
#include "engine/input/SGTouch.h"
#include "engine/input/SGTouchDispatcher.h"

namespace sg {

namespace {

// A finger's press as one menu follows it: another menu that follows the same finger holds a press
// of its own.
SGPressRecord::Holder fingerOf(int touchId, const SGMenu* menu) {
    return SGPressRecord::Holder{SGPressRecord::Source::Touch, touchId, menu};
}

// The hold of a finger that the menu stopped following while it rested on an item.
SGPressRecord::Holder restingFingerOf(int touchId, const SGMenu* menu) {
    return SGPressRecord::Holder{SGPressRecord::Source::Resting, touchId, menu};
}

} // namespace

SGMenu::SGMenu() = default;

SGMenu* SGMenu::create(bool swallowsTouches) {
    auto* menu = new SGMenu();
    menu->m_swallowsTouches = swallowsTouches;
    if (!menu->init()) {
        menu->release();
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

SGMenu* SGMenu::create(SGMenuItem* item, ...) {
    SGArray* items = SGArray::create();
    va_list args;
    va_start(args, item);
    for (SGMenuItem* next = item; next; next = va_arg(args, SGMenuItem*)) {
        items->addObject(next);
    }
    va_end(args);
    return createWithArray(items);
}

SGMenu* SGMenu::createWithArray(SGArray* items) {
    auto* menu = new SGMenu();
    if (!menu->initWithArray(items)) {
        menu->release();
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool SGMenu::init() {
    return initWithArray(nullptr);
}

bool SGMenu::initWithArray(SGArray* items) {
    if (!SGLayer::init()) {
        return false;
    }
    setTouchPriority(kSGMenuHandlerPriority);
    setTouchMode(kTouchesOneByOne);
    setTouchEnabled(true);
    m_enabled = true;

    const SGSize winSize = SGDirector::sharedDirector()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(SGPoint(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(SGPoint(winSize.width / 2.0f, winSize.height / 2.0f));

    if (items) {
        for (unsigned int i = 0; i < items->count(); ++i) {
            auto* item = dynamic_cast<SGNode*>(items->objectAtIndex(i));
            if (!item) {
                break;
            }
            addChild(item, static_cast<int>(i));
        }
    }

    m_selectedItem = nullptr;
    m_state = kMenuStateWaiting;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool SGMenu::isEnabled() const {
    return m_enabled;
}

void SGMenu::setEnabled(bool enabled) {
    m_enabled = enabled;
}

void SGMenu::addChild(SGNode* child) {
    SGLayerRGBA::addChild(child);
}

void SGMenu::addChild(SGNode* child, int z) {
    SGLayerRGBA::addChild(child, z);
}

void SGMenu::addChild(SGNode* child, int z, int tag) {
    SGLayerRGBA::addChild(child, z, tag);
}

void SGMenu::removeChild(SGNode* child, bool cleanup) {
    if (child && child == m_selectedItem) {
        m_selectedItem = nullptr;
    }
    SGLayerRGBA::removeChild(child, cleanup);
}

void SGMenu::removeAllChildrenWithCleanup(bool cleanup) {
    m_selectedItem = nullptr;
    SGLayerRGBA::removeAllChildrenWithCleanup(cleanup);
}

void SGMenu::onExit() {
    if (m_trackedTouchId != -1) {
        SGPressRecord::shared().release(fingerOf(m_trackedTouchId, this));
    }
    // The dispatcher drops the menu with its touches: no end will come for the resting fingers.
    const std::vector<int> resting = std::move(m_restingTouchIds);
    m_restingTouchIds.clear();
    for (int id : resting) {
        SGPressRecord::shared().release(restingFingerOf(id, this));
    }
    m_selectedItem = nullptr;
    m_trackedTouchId = -1;
    m_state = kMenuStateWaiting;
    SGLayerRGBA::onExit();
}

void SGMenu::registerWithTouchDispatcher() {
    if (SGTouchDispatcher* dispatcher = SGDirector::sharedDirector()->getTouchDispatcher()) {
        dispatcher->addTargetedDelegate(this, getTouchPriority(), m_swallowsTouches);
    }
}

SGMenuItem* SGMenu::itemForTouch(SGTouch* touch) {
    if (!m_children || !touch) {
        return nullptr;
    }
    const SGPoint location = touch->getLocation();
    for (unsigned int i = 0; i < m_children->count(); ++i) {
        auto* item = dynamic_cast<SGMenuItem*>(m_children->objectAtIndex(i));
        if (!item || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        const SGPoint local = item->convertToNodeSpace(location);
        const SGSize& size = item->getContentSize();
        if (SGRect(0.0f, 0.0f, size.width, size.height).containsPoint(local)) {
            return item;
        }
    }
    return nullptr;
}

bool SGMenu::isTrackedTouch(SGTouch* touch) const {
    return m_trackedTouchId == -1 || (touch && touch->getID() == m_trackedTouchId);
}

void SGMenu::restTouch(int touchId, SGMenuItem* item) {
    SGPressRecord& record = SGPressRecord::shared();
    if (!record.holds(fingerOf(touchId, this))) {
        return;
    }
    // Rested before the finger's press is taken out, so that the item is never let go between.
    if (item) {
        record.press(restingFingerOf(touchId, this), this, item);
        if (std::find(m_restingTouchIds.begin(), m_restingTouchIds.end(), touchId) == m_restingTouchIds.end()) {
            m_restingTouchIds.push_back(touchId);
        }
    }
    record.release(fingerOf(touchId, this));
}

bool SGMenu::endResting(SGTouch* touch) {
    const auto found = touch ? std::find(m_restingTouchIds.begin(), m_restingTouchIds.end(), touch->getID())
                             : m_restingTouchIds.end();
    if (found == m_restingTouchIds.end()) {
        return false;
    }
    const int id = *found;
    m_restingTouchIds.erase(found);
    SGPressRecord::shared().release(restingFingerOf(id, this));
    return true;
}

bool SGMenu::touchBegan(SGTouch* touch, SGEvent* /*event*/) {
    if (m_state != kMenuStateWaiting || !m_enabled || !isShownUpTo()) {
        return false;
    }
    SGMenuItem* item = itemForTouch(touch);
    if (!item) {
        // Claimed without an item: a finger that the menu follows keeps its item.
        if (m_trackedTouchId == -1) {
            m_selectedItem = nullptr;
        }
        return !m_swallowsTouches;
    }
    // Still waiting while it follows a finger that came onto an item from empty space: the newer
    // finger is followed from now on, and pressed before the older one rests, so that an item they
    // share stays pressed.
    const int previous = m_trackedTouchId;
    SGMenuItem* previousItem = m_selectedItem;
    if (previous == touch->getID()) {
        SGPressRecord::shared().release(fingerOf(previous, this));
    }
    m_state = kMenuStateTrackingTouch;
    m_trackedTouchId = touch->getID();
    m_selectedItem = item;
    SGPressRecord::shared().press(fingerOf(m_trackedTouchId, this), this, item);
    if (previous != -1 && previous != m_trackedTouchId) {
        restTouch(previous, previousItem);
    }
    return true;
}

void SGMenu::touchMoved(SGTouch* touch, SGEvent* /*event*/) {
    if (!isTrackedTouch(touch) || (touch && std::find(m_restingTouchIds.begin(), m_restingTouchIds.end(),
                                                      touch->getID()) != m_restingTouchIds.end())) {
        return;
    }
    SGMenuItem* item = itemForTouch(touch);
    if (item == m_selectedItem) {
        return;
    }
    // The finger's press moves with it: off the old item (released, not activated), onto the new.
    if (m_selectedItem) {
        SGPressRecord::shared().release(fingerOf(touch->getID(), this));
        m_trackedTouchId = -1;
    }
    m_selectedItem = item;
    if (m_selectedItem) {
        m_trackedTouchId = touch->getID();
        SGPressRecord::shared().press(fingerOf(m_trackedTouchId, this), this, m_selectedItem);
    }
}

void SGMenu::touchEnded(SGTouch* touch, SGEvent* /*event*/) {
    if (endResting(touch) || !isTrackedTouch(touch)) {
        return;
    }
    if (touch && m_trackedTouchId != -1 && m_trackedTouchId == touch->getID()) {
        // The finger's own press, taken out of the record: released, then activated when its item
        // is still shown and enabled (the record keeps it alive meanwhile). An item that left the
        // stage meanwhile was let go already, and one that a key or another menu's finger still
        // holds acts at that holder's release: neither is among them.
        const SGPressRecord::Released released = SGPressRecord::shared().release(fingerOf(m_trackedTouchId, this));
        m_selectedItem = nullptr;
        m_trackedTouchId = -1;
        m_state = kMenuStateWaiting;
        for (SGMenuItem* item : released.items) {
            if (item->isEnabled() && item->isShownUpTo()) {
                item->activate();
            }
        }
        return;
    }
    m_selectedItem = nullptr;
    m_trackedTouchId = -1;
    m_state = kMenuStateWaiting;
}

void SGMenu::touchCancelled(SGTouch* touch, SGEvent* /*event*/) {
    if (endResting(touch) || !isTrackedTouch(touch)) {
        return;
    }
    if (touch && m_trackedTouchId != -1 && m_trackedTouchId == touch->getID()) {
        SGPressRecord::shared().release(fingerOf(m_trackedTouchId, this));
    }
    m_selectedItem = nullptr;
    m_trackedTouchId = -1;
    m_state = kMenuStateWaiting;
}

} // namespace sg
