#include <stdexcept>
#include <string>

#include "tools/sample_game/lib/SampleAdditions.h"

namespace kxsample {

// "Keyboard Key" codes of the sample's buttons, in the numbering of the game's key bindings: a
// letter is its upper-case character.
constexpr int kKeyP = 'P';
constexpr int kKeyR = 'R';

void addKeys(Builder& b, SampleParts& parts)
{
    using Model = SampleParts::Model;

    // The alerts' texts, and the reset-progress button, bottom left of the menu, also pressed by the
    // R key; it asks first.
    Model settings = built().models.empty() ? nullptr : built().models.front();
    if (!settings || std::string(settings->className()) != "KXModelGeneralSettings") {
        throw std::runtime_error("sample game: the general settings must be built first");
    }
    b.set(settings, "Reset text", "Reset all progress?");
    b.set(settings, "Not Enough Currency Text", "Not enough coins — collect more and try again.");
    Model reset = b.place(parts.menu, "KXModelObjectButton", "Reset", 60, 60, 30);
    Builder::refer(reset, "Image", parts.smallButton);
    Builder::refer(reset, "Click Sound", parts.clickSound);
    b.set(reset, "Action", "kResetButton");
    b.set(reset, "Keyboard Key", kKeyR);
    Builder::set(parts.label(parts.menu, "Reset Text", 110, 60, "kCustomVector", "R RESET"), "Z Depth", "31");

    // The P key pauses the run as the HUD's Pause button does, in every world whose HUD has one.
    for (const Model& hud :
         {parts.hud, builtModel("KXModelScreen", "HUD2"), builtModel("KXModelScreen", "Gallery HUD")}) {
        b.set(Builder::childNamed(hud, "Pause"), "Keyboard Key", kKeyP);
    }
}

} // namespace kxsample
