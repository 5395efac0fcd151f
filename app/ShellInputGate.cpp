#include "app/ShellInputGate.h"

namespace kx {

std::vector<PlatformTouch> ShellInputGate::panelOpened() {
    std::vector<PlatformTouch> cancelled;
    cancelled.reserve(m_gameTouches.size());
    for (const auto& held : m_gameTouches) {
        cancelled.push_back(held.second);
        m_droppedTouches.insert(held.first);
    }
    m_gameTouches.clear();
    for (auto& held : m_keysDown) {
        held.second = false;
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
    for (const auto& key : m_keysDown) {
        if (key.second) {
            KeyCodes codes;
            codes.engine = key.first.first;
            codes.binding = key.first.second;
            held.push_back(codes);
        }
    }
    return held;
}

ShellInputGate::KeyRoute ShellInputGate::keyDown(const KeyCodes& codes, bool panelOpen) {
    const auto held = m_keysDown.find(keyOf(codes));
    if (held != m_keysDown.end()) {
        // Down again without going up: only a key the game still hears goes on to it.
        return held->second && !panelOpen ? KeyRoute::Game : KeyRoute::Nowhere;
    }
    m_keysDown.emplace(keyOf(codes), !panelOpen);
    return panelOpen ? KeyRoute::Panel : KeyRoute::Game;
}

bool ShellInputGate::keyUp(const KeyCodes& codes, bool panelOpen) {
    const auto held = m_keysDown.find(keyOf(codes));
    if (held == m_keysDown.end()) {
        // Went down before the gate saw it (the player started or took the focus with it held).
        return !panelOpen;
    }
    const bool reachesGame = held->second;
    m_keysDown.erase(held);
    return reachesGame;
}

} // namespace kx
