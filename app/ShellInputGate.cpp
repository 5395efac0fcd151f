#include "app/ShellInputGate.h"

#include "app/KeyRouter.h"
#include "engine/menus/SGPressRecord.h"

namespace kx {

std::vector<PlatformTouch> ShellInputGate::panelOpened() {
    std::vector<PlatformTouch> cancelled;
    cancelled.reserve(m_gameTouches.size());
    for (const auto& held : m_gameTouches) {
        cancelled.push_back(held.second);
        m_droppedTouches.insert(held.first);
    }
    m_gameTouches.clear();
    for (const KeyCodes& codes : keysHeldByGame()) {
        m_panelKeys.insert(keyOf(codes));
    }
    return cancelled;
}

void ShellInputGate::touches(InputEvent::Kind phase, bool panelOpen, const std::vector<PlatformTouch>& set,
                             std::vector<PlatformTouch>& toGame, std::vector<PlatformTouch>& toPanel) {
    toGame.clear();
    toPanel.clear();
    for (const PlatformTouch& touch : set) {
        if (phase == InputEvent::Kind::TouchBegin) {
            if (panelOpen) {
                // Its move and end stay the panel's, even after the panel closed.
                m_gameTouches.erase(touch.id);
                m_droppedTouches.insert(touch.id);
                toPanel.push_back(touch);
            } else {
                m_droppedTouches.erase(touch.id);
                m_gameTouches[touch.id] = touch;
                toGame.push_back(touch);
            }
            continue;
        }
        const bool ends = phase == InputEvent::Kind::TouchEnd || phase == InputEvent::Kind::TouchCancel;
        const auto held = m_gameTouches.find(touch.id);
        if (held != m_gameTouches.end()) {
            if (ends) {
                m_gameTouches.erase(held);
            } else {
                held->second = touch;
            }
            toGame.push_back(touch);
        } else if (m_droppedTouches.count(touch.id) != 0) {
            if (ends) {
                m_droppedTouches.erase(touch.id);
            }
        } else if (!panelOpen) {
            // A touch the gate never saw begin: the game decides what it is.
            toGame.push_back(touch);
        }
    }
}

std::vector<KeyCodes> ShellInputGate::keysHeldByGame() const {
    std::vector<KeyCodes> held;
    for (const sg::SGPressRecord::Holder& key : sg::SGPressRecord::shared().holders(sg::SGPressRecord::Source::Key)) {
        held.push_back(KeyRouter::codesOf(key));
    }
    return held;
}

ShellInputGate::KeyRoute ShellInputGate::keyDown(const KeyCodes& codes, bool panelOpen) {
    if (m_panelKeys.count(keyOf(codes)) != 0) {
        return KeyRoute::Nowhere;
    }
    if (sg::SGPressRecord::shared().holds(KeyRouter::holderOf(codes))) {
        // Down again without going up: the game's still, unless a panel is open.
        return panelOpen ? KeyRoute::Nowhere : KeyRoute::Game;
    }
    if (panelOpen) {
        m_panelKeys.insert(keyOf(codes));
        return KeyRoute::Panel;
    }
    return KeyRoute::Game;
}

bool ShellInputGate::keyUp(const KeyCodes& codes, bool panelOpen) {
    if (m_panelKeys.erase(keyOf(codes)) != 0) {
        return false;
    }
    // A key that went down before the gate saw it (the player started or took the focus with it
    // held) reaches the game, which finds no press of it, while no panel is open.
    return !panelOpen || sg::SGPressRecord::shared().holds(KeyRouter::holderOf(codes));
}

} // namespace kx
