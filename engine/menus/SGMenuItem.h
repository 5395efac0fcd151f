#pragma once

#include "engine/nodes/SGNodeRGBA.h"

namespace sg {

// Member function of a target called when a menu item is activated, with the item as sender.
using SEL_MenuHandler = void (SGObject::*)(SGObject*);

// Casts a member function of any SGObject subclass to a menu handler.
#define SG_MENU_SELECTOR(method) static_cast<::sg::SEL_MenuHandler>(&method)

// Tappable node of a menu: selected while a finger rests on it, activated when the finger lifts
// on it. The target is not retained.
class SGMenuItem : public SGNodeRGBA {
public:
    // Not selected, not enabled, no target until initialised.
    SGMenuItem();
    // Hands a script tap handler back to the script engine; the press record forgets the item.
    ~SGMenuItem() override;

    // Anchor at the centre, target and callback stored, enabled, not selected; true.
    bool initWithTarget(SGObject* target, SEL_MenuHandler callback);

    // Calls the callback on the target with this item when enabled and both are set; else nothing.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    // A press that will act arrives: a key, a finger or an animated press, while no other of them
    // holds the item (the highlight's hold only points and never starts one). Once per press,
    // however many holders join it; nothing by default.
    virtual void pressStarted() {}
    // Drops any previous handler, then keeps the new handle.
    virtual void registerScriptTapHandler(int handler);
    // Hands a non-zero handle back to the script engine (when installed); the handle becomes 0.
    virtual void unregisterScriptTapHandler();
    virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const;
    // The key highlight, a state apart from the selected one: it changes only the look, never the
    // selected state, and never calls the target.
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

    // Leaving the stage lets go of every press that holds the item (unselected, not activated).
    void onExit() override;

    // Replaces both target and callback.
    void setTarget(SGObject* target, SEL_MenuHandler callback);
    int getScriptTapHandler() const { return m_scriptTapHandler; }

protected:
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_enabled = false;
    SGObject* m_target = nullptr;
    SEL_MenuHandler m_callback = nullptr;
    int m_scriptTapHandler = 0;
};

} // namespace sg
