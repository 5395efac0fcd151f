#pragma once

#include <unordered_map>

class KXModel;

// The process-wide on/off positions of switch buttons by model identity (not contents); an absent
// model reads off. Never stored; the game scene empties it at every restart and at game over. Main
// thread only.
class KXSwitchStates {
public:
    using Map = std::unordered_map<const KXModel*, bool>;

    // The model's state, inserted off when absent.
    static bool& state(const KXModel* model);
    // Every state, for flipping all at once.
    static Map& entries();
    static void clear();

private:
    static Map& map();
};
