#include "tools/sample_game/lib/SampleAdditions.h"

namespace kxsample {

void addGameOverObserver(Builder& b, const Model& hud)
{
    Model end = b.place(hud, "KXModelObjectEventObserver", "End", 0, 0);
    Builder::set(end, "Event Type", "kGameOver");
    Builder::set(end, "Pause Current World", "1");
}

// The HUD's observer "End" leads to the game-over screen. The Menu's "Idle Observer" asks for a
// store review on every third showing of the Menu (it only logs here) and never leaves the Menu.
void addEventObservers(Builder& b, SampleParts& parts)
{
    addGameOverObserver(b, parts.hud);

    if (Model idle = Builder::findChild(parts.menu, "Idle Observer")) {
        b.set(idle, "Event Type", "kRequestReview");
        b.set(idle, "Plays Before Redirect", 3.0);
    }
}

} // namespace kxsample
