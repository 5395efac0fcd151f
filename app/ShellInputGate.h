#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/InputEvent.h"
#include "app/KeyCodes.h"
#include "app/PlatformTouch.h"

namespace kx {

// Decides which touches and keys reach the game around the alert panel. The game hears nothing of
// what happens while the panel is open: touches beginning then are the panel's, and so are their
// later moves and ends; touches the game holds when the panel opens are cancelled then, and their
// later moves and ends are dropped. A key is the panel's when it goes down while the panel is open;
// a key that goes down while the panel is open, or is held when it opens, reaches the game neither
// then nor on its release, even after the panel closed (the shell has the game let go of the keys it
// held, keysHeldByGame, without activating anything). A key is one pair of codes (a keyboard key,
// a controller button or a scripted key). The keys the game holds are those of the press record
// (KeyRouter records them); the gate keeps only the keys it holds back from the game. Touches the
// gate never saw begin keep reaching the game while no panel is open. Main thread only.
class ShellInputGate {
public:
    enum class KeyRoute { Game, Panel, Nowhere };

    // The panel opened: the touches the game holds, with their last positions, to cancel now; from
    // here on they are dropped, and the keys the game holds now (to cancel next) reach it no more.
    std::vector<PlatformTouch> panelOpened();
    // The keys the game heard go down and still holds (the press record's), to cancel when the
    // panel opens.
    std::vector<KeyCodes> keysHeldByGame() const;

    // One touch set of a phase: toGame gets those the game hears, toPanel the beginnings that are
    // the panel's (panelOpen true).
    void touches(InputEvent::Kind phase, bool panelOpen, const std::vector<PlatformTouch>& set,
                 std::vector<PlatformTouch>& toGame, std::vector<PlatformTouch>& toPanel);

    // A key going down: to the game, to the panel (which may answer), or nowhere (held back).
    KeyRoute keyDown(const KeyCodes& codes, bool panelOpen);
    // A key going up: whether its release reaches the game (which acts only on a press it holds).
    bool keyUp(const KeyCodes& codes, bool panelOpen);

    std::size_t gameTouchCount() const { return m_gameTouches.size(); }
    // The keys held back from the game.
    std::size_t heldKeyCount() const { return m_panelKeys.size(); }

private:
    using Key = std::pair<int, int>;
    static Key keyOf(const KeyCodes& codes) { return {codes.engine, codes.binding}; }

    // Touches begun with the game and not ended, by id, at their last position.
    std::map<std::int32_t, PlatformTouch> m_gameTouches;
    // Touches the game must not hear again: begun on the panel, or cancelled when it opened.
    std::set<std::int32_t> m_droppedTouches;
    // Keys held back from the game until they come up: gone down while the panel was open, or held
    // by the game when it opened.
    std::set<Key> m_panelKeys;
};

} // namespace kx
