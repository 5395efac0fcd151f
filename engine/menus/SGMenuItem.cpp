/*
 * Holds the flags, target and script handle of a tappable node, leaving its look to subclasses.
 * The press record calls selected and unselected as holders come and go, and both leaving the
 * stage and destruction tell that record to drop the item.
 */
#include "engine/menus/SGMenuItem.h"

#include "engine/menus/SGPressRecord.h"
#include "engine/scheduling/SGScriptEngine.h"
#include "engine/scheduling/SGScriptEngineSlot.h"

namespace sg {

SGMenuItem::SGMenuItem() = default;

SGMenuItem::~SGMenuItem() {
    // forgetItem rather than releaseItem: the latter would retain a dying item and call unselected
    // on it, when its subclass part is already gone.
    SGPressRecord::shared().forgetItem(this);
    unregisterScriptTapHandler();
}

void SGMenuItem::onExit() {
    // Comes first so that any unselected call runs before the base class's own exit work.
    SGPressRecord::shared().releaseItem(this);
    SGNodeRGBA::onExit();
}

bool SGMenuItem::initWithTarget(SGObject* target, SEL_MenuHandler callback) {
    setAnchorPoint(SGPoint(0.5f, 0.5f));
    m_target = target;
    m_callback = callback;
    m_enabled = true;
    m_selected = false;
    return true;
}

void SGMenuItem::activate() {
    if (m_enabled && m_target && m_callback) {
        (m_target->*m_callback)(this);
    }
}

void SGMenuItem::selected() {
    m_selected = true;
}

void SGMenuItem::unselected() {
    m_selected = false;
}

void SGMenuItem::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
}

void SGMenuItem::registerScriptTapHandler(int handler) {
    unregisterScriptTapHandler();
    m_scriptTapHandler = handler;
}

void SGMenuItem::unregisterScriptTapHandler() {
    // Zero means no handler, so the destructor can call this again after an explicit unregister.
    if (m_scriptTapHandler == 0) {
        return;
    }
    if (SGScriptEngine* engine = sharedScriptEngineSlot()->getScriptEngine()) {
        engine->removeScriptHandler(m_scriptTapHandler);
    }
    m_scriptTapHandler = 0;
}

bool SGMenuItem::isEnabled() const {
    return m_enabled;
}

void SGMenuItem::setEnabled(bool enabled) {
    m_enabled = enabled;
}

bool SGMenuItem::isSelected() const {
    return m_selected;
}

void SGMenuItem::setTarget(SGObject* target, SEL_MenuHandler callback) {
    m_target = target;
    m_callback = callback;
}

} // namespace sg
