#pragma once

#include <vector>

#include "engine/nodes/SGLayerRGBA.h"

namespace sg {

class SGArray;
class SGMenuItem;

// What a menu is doing with touches.
enum MenuState {
    kMenuStateWaiting = 0,
    kMenuStateTrackingTouch = 1,
};

// Touch priority of every menu: ahead of the controls that register at 0.
constexpr int kSGMenuHandlerPriority = -128;

// Window-sized layer of tappable items. It follows one touch at a time by its id: the finger's press
// of an item goes into the press record as this menu's own (which selects and unselects the item as
// its holders come and go; another menu following the same finger holds a press of its own), and its
// end activates the item it still presses, when shown and enabled and no other holder keeps it.
// Registered as a one-by-one touch delegate at priority -128 with its own swallow flag. A menu that
// waits while it follows a finger that came onto an item from empty space claims a newer finger that
// begins on an item and follows that one instead: the older finger's press rests (its item stays
// pressed until it lifts, and its end acts on nothing), so the newer finger's end acts, once, and
// each finger's end lets go of its own hold. The selected item is not retained; the child list owns
// the items.
class SGMenu : public SGLayerRGBA {
public:
    SGMenu();

    // A new autoreleased empty menu with that swallow flag; null when initialisation fails.
    static SGMenu* create(bool swallowsTouches);
    // A new autoreleased swallowing menu holding the items up to the first null; null on failure.
    static SGMenu* create(SGMenuItem* item, ...);
    // A new autoreleased swallowing menu holding the array's items (null: none); null on failure.
    static SGMenu* createWithArray(SGArray* items);

    // The layer's initialisation (colour and opacity keep their values), one-by-one touches at
    // priority -128, centred window-sized geometry, then the items as children with z order equal
    // to their index (a null entry ends the list); cascading colour and opacity on.
    bool initWithArray(SGArray* items);
    // initWithArray with no items.
    bool init() override;

    virtual bool isEnabled() const;
    // A disabled menu claims no touch.
    virtual void setEnabled(bool enabled);

    void addChild(SGNode* child) override;
    void addChild(SGNode* child, int z) override;
    void addChild(SGNode* child, int z, int tag) override;
    using SGLayerRGBA::removeChild;
    // Forgets the selected item when it is the child removed.
    void removeChild(SGNode* child, bool cleanup) override;
    // Forgets the selected item, which goes with the other children.
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Lets go of the tracked finger's press and of the resting ones (no activation) before leaving
    // the stage.
    void onExit() override;

    // Claims the touch when waiting, visible, enabled and under visible ancestors: on an item it
    // selects it and tracks the touch; on empty space it claims only when not swallowing.
    bool touchBegan(SGTouch* touch, SGEvent* event) override;
    // Moves the selection to the item under the tracked touch (or none); a resting finger's moves
    // change nothing.
    void touchMoved(SGTouch* touch, SGEvent* event) override;
    // Releases this menu's press of the finger and activates its item when still shown and enabled
    // and this was its last holder; back to waiting. A resting finger's end only lets go of its hold.
    void touchEnded(SGTouch* touch, SGEvent* event) override;
    // Releases the finger's press without activation; back to waiting. A resting finger's cancel
    // only lets go of its hold.
    void touchCancelled(SGTouch* touch, SGEvent* event) override;
    // One-by-one delegate with the menu's priority and swallow flag.
    void registerWithTouchDispatcher() override;

protected:
    // First visible, enabled item in child-list order whose rectangle holds the touch, or null.
    SGMenuItem* itemForTouch(SGTouch* touch);

    bool m_enabled = false;
    MenuState m_state = kMenuStateWaiting;
    SGMenuItem* m_selectedItem = nullptr;
    int m_trackedTouchId = -1;
    bool m_swallowsTouches = true;

private:
    // True when this touch may act on the tracked state: no id tracked, or this one's.
    bool isTrackedTouch(SGTouch* touch) const;
    // A finger that stops being followed: its press of the item rests until it lifts.
    void restTouch(int touchId, SGMenuItem* item);
    // Lets go of the touch's resting hold; false when it has none.
    bool endResting(SGTouch* touch);

    // Fingers this menu stopped following while they rested on an item, in claim order.
    std::vector<int> m_restingTouchIds;
};

} // namespace sg
