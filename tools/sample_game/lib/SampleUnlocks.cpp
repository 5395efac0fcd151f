#include <memory>
#include <stdexcept>
#include <string>

#include "description/models/objects/KXModelObjectCharacterSelector.h"
#include "description/models/resources/KXModelAnimation.h"
#include "tools/sample_game/lib/SampleAdditions.h"
#include "tools/sample_game/lib/SamplePictures.h"

namespace kxsample {

namespace {

// The single piece of an animation attribute that Builder::animate made, moved to (x, y).
void movePiece(const std::shared_ptr<KXModelAnimation>& animation, double x, double y)
{
    if (!animation || animation->objects().empty()) {
        throw std::runtime_error("sample game: an animation without pieces");
    }
    Builder::setPoint(animation->objects().front(), "Position", x, y);
}

// A floor of platforms across a section.
void floorOf(Builder& b, const SampleParts& parts, const Model& section, const std::string& prefix)
{
    for (int i = 0; i < 5; ++i) {
        Model floor = b.place(section, "KXModelObjectAssetUnit", prefix + " " + std::to_string(i + 1), 128 + 256 * i, 80);
        Builder::refer(floor, "Asset", parts.platformAsset);
        Builder::set(floor, "Object Type", "kPlatformObjectType");
        Builder::set(floor, "Collision Type", "kCharacterCollision");
    }
}

} // namespace

// Locks, switches, characters and links:
// - Menu "World Lock" (5 coins) opens "World3", a world of its own, and leads there at once, starting
//   at its "World3 Vault" section; World1's play is untouched.
// - Menu "Website" opens https://example.org/; "Page" keeps the page id "sample.runner", which is not
//   all digits, so no app link is made for it and its web page https://example.org/page opens.
// - HUD "Switch" toggles the action codes 11 and 12 (World1's signal lamps turn red while it is off),
//   above the Jump button and clear of it.
// - Shop "Characters" strip (spread 200, touch area 500 x 160) with the name and price labels, an
//   unlock button under the middle and a coin suggestion at the left; "Unlock Green" buys the green
//   runner (10 coins) and sits at the lower right, clear of the strip. Its price is drawn in its
//   picture, which the button shows only while the runner is locked.
void addUnlocks(Builder& b, SampleParts& parts)
{
    // The locked world.
    Model world = b.make("KXModelScreenScene", "World3");
    Builder::set(world, "Key", "World3");
    Builder::set(world, "Game Speed Min", 4.0);
    Builder::set(world, "Game Speed Max", 6.0);
    // A runner that falls or is left behind the view ends the run, as in World1.
    Builder::set(world, "Object Frame State 3", "2");
    Builder::set(world, "Object Frame State 4", "2");
    Builder::refer(world, "Music", parts.music);
    Model entry = b.make("KXModelLevelSection", "World3 Entry");
    Builder::set(entry, "Init Section", "1");
    Builder::set(entry, "Width", 1136.0);
    Builder::child(world, entry);
    Model hero = b.place(entry, "KXModelObjectAssetCharacter", "Hero 3", 200, 200, 5);
    Builder::refer(hero, "Asset", parts.runnerAsset);
    floorOf(b, parts, entry, "World3 Entry Floor");
    Model bonus = b.make("KXModelLevelSection", "World3 Vault");
    Builder::set(bonus, "Width", 1136.0);
    Builder::child(world, bonus);
    floorOf(b, parts, bonus, "World3 Vault Floor");
    for (int i = 0; i < 3; ++i) {
        Model coin = b.place(bonus, "KXModelObjectAssetPowerup", "World3 Vault Coin " + std::to_string(i + 1), 300 + 250 * i, 200);
        Builder::refer(coin, "Asset", parts.coinAsset);
    }
    Model worldNode = b.make("KXNodeScene", "World3");
    Builder::child(worldNode, world);
    Builder::port(parts.menuNode, "World Lock", worldNode);
    Builder::port(worldNode, "UI", parts.hudNode);

    Model lock = Builder::childNamed(parts.menu, "World Lock");
    Builder::set(lock, "Unlock", "kInGameCurrency");
    Builder::set(lock, "Destination", "kSceneDestination");
    Builder::set(lock, "Scene", std::to_string(bonus->id()));
    Builder::set(lock, "Auto Follow", "1");
    Builder::refer(lock, "Click Sound", parts.clickSound);
    // On the button, above its images, a little smaller than the other texts to fit on it.
    Model lockText = parts.label(parts.menu, "World Lock Text", kWidth / 2.0, 120, "kCustomVector", "WORLD 3  5");
    Builder::set(lockText, "Z Depth", "31");
    Builder::setPoint(lockText, "Scale", 0.8, 0.8);

    // The HUD's switch keeps its place and its default action.
    Model switchButton = Builder::childNamed(parts.hud, "Switch");
    Builder::refer(switchButton, "Click Sound", parts.clickSound);

    // The character strip.
    Model selector = Builder::childNamed(parts.shop, "Characters");
    Builder::setPoint(selector, "Position", 800, 420);
    Builder::setPoint(selector, "Scale", 5, 1.6);
    Builder::set(selector, "Spread", 200.0);
    Builder::set(selector, "Label Name", std::to_string(parts.font->id()));
    Builder::set(selector, "Label Visibility", "1");
    Builder::set(selector, "Label Vertical Spacing", 40.0);
    Builder::refer(selector, "Unlock Yes", parts.coinSound);
    Builder::refer(selector, "Unlock No", parts.hitSound);
    Builder::animate(selector, "Unlock Button", parts.smallButton);
    Builder::animate(selector, "Unlock Suggestion", parts.coinImage);
    const auto selectorModel = std::dynamic_pointer_cast<KXModelObjectCharacterSelector>(selector);
    if (!selectorModel) {
        throw std::runtime_error("sample game: \"Characters\" is no character selector");
    }
    movePiece(selectorModel->unlockButton(), 0, -110);
    movePiece(selectorModel->unlockSuggestion(), -320, 60);

    Model unlock = Builder::childNamed(parts.shop, "Unlock Green");
    Builder::setPoint(unlock, "Position", 1000, 200);
    Builder::set(unlock, "Character", std::to_string(parts.runner2Asset->id()));
    Builder::refer(unlock, "Release Sound", parts.clickSound);
    // Its price once stood in a label on it, which stayed after the runner was bought: the price is in
    // its picture now (addUnlockPrice), and the label is kept hidden so that no model's id moves.
    Model price = parts.label(parts.shop, "Unlock Green Text", 1000, 200, "kCustomVector", "GREEN 10");
    Builder::set(price, "Z Depth", "31");
    Builder::set(price, "Hidden", "1");
}

void addUnlockPrice(Builder& b, SampleParts& parts)
{
    Builder::refer(Builder::childNamed(parts.shop, "Unlock Green"), "Image",
                   b.picture("Button Green Price", button({60, 170, 80, 255}, "GREEN 10", kFontPixels)));
}

} // namespace kxsample
