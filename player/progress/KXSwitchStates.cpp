/*
 * Hands out references into one map, made on first use and never deleted.
 */
#include "player/progress/KXSwitchStates.h"

KXSwitchStates::Map& KXSwitchStates::map()
{
    static Map* const states = [] {
        Map* made = new Map();
        made->max_load_factor(1.0f);
        return made;
    }();
    return *states;
}

bool& KXSwitchStates::state(const KXModel* model)
{
    // An entry already there keeps its value; false goes to new ones.
    return map().emplace(model, false).first->second;
}

KXSwitchStates::Map& KXSwitchStates::entries()
{
    return map();
}

void KXSwitchStates::clear()
{
    map().clear();
}
