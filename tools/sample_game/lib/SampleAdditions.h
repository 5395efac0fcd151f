#pragma once

#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleParts.h"

namespace kxsample {

// Parts of the sample game kept in files of their own, each run once by SampleGame::build after the
// screens and the graph are made and before the catalogue section. Each may add models anywhere.

// Timed powerups, invincibility and checkpoints.
void addPowerups(Builder& b, SampleParts& parts);
// Logic triggers, gatekeepers, paths, teleports and screen jumps in the world's sections.
void addLevelObjects(Builder& b, SampleParts& parts);
// Event observers of the interface screens.
void addEventObservers(Builder& b, SampleParts& parts);
// The observer "End" of a world's heads-up display: once the game is over it leads through the
// display's port "End", with the world kept paused under it. Every world's display has one, so no
// run is left going on after its runner died.
void addGameOverObserver(Builder& b, const Model& hud);
// Joystick, swipe and tilt controls.
void addControls(Builder& b, SampleParts& parts);
// The picture of World2's joystick pad under its area; run last, as it adds models.
void addJoystickPad(Builder& b, SampleParts& parts);
// Purchase and powerup buttons, and the sound-control buttons.
void addShop(Builder& b, SampleParts& parts);
// The pictures of the shop's "No Ads" and "Magnet Video" with their texts on them, as those buttons
// can hide; run last, as it adds models.
void addShopTexts(Builder& b, SampleParts& parts);
// Lock, switch, unlock-character and link buttons, and the character selector.
void addUnlocks(Builder& b, SampleParts& parts);
// The picture of the shop's "Unlock Green" with its price on it; run last, as it adds models.
void addUnlockPrice(Builder& b, SampleParts& parts);
// Light, mirror, flag, trail and particle effects.
void addEffects(Builder& b, SampleParts& parts);
// "World4", the arena: spawners, shooting, an animation of assets, the death camera and a lock
// opened by the arena's HUD.
void addArena(Builder& b, SampleParts& parts);
// "Gallery", the world of the menu's "Gallery" button: effects, movement components, powerups and a
// streamed tune on one walk.
void addGallery(Builder& b, SampleParts& parts);
// The alerts' texts, the reset-progress button of the menu and the buttons' keyboard keys.
void addKeys(Builder& b, SampleParts& parts);
// Symbols on the small buttons, the menu's title, exit and fullscreen buttons.
void addDesktop(Builder& b, SampleParts& parts);

} // namespace kxsample
