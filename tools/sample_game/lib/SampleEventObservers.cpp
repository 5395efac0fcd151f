#include "tools/sample_game/lib/SampleAdditions.h"

namespace kxsample {

// The HUD's observer "End" leads to the game-over screen through the HUD's port "End" once the game
// is over, with the world kept paused under it. The Menu's "Idle Observer" asks for a store review
// on every third showing of the Menu (it only logs here) and never leaves the Menu.
void addEventObservers(Builder& b, SampleParts& parts)
{
    Model end = b.place(parts.hud, "KXModelObjectEventObserver", "End", 0, 0);
    b.set(end, "Event Type", "kGameOver");
    b.set(end, "Pause Current World", "1");

    if (Model idle = Builder::findChild(parts.menu, "Idle Observer")) {
        b.set(idle, "Event Type", "kRequestReview");
        b.set(idle, "Plays Before Redirect", 3.0);
    }
}

} // namespace kxsample
