#pragma once

// Connects the powerups of player/objects to the game scene they play in: registers the powerup
// asset class with the asset factory and installs the powerups' scene source, which finds the
// KXPScreenScene above a powerup by walking up its parents. Main thread only.
namespace KXPPowerupSceneLink {

// Once per process (later calls register again, harmlessly).
void registerPowerups();

} // namespace KXPPowerupSceneLink
