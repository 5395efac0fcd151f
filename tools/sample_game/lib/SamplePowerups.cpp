#include "tools/sample_game/lib/SampleAdditions.h"

namespace kxsample {

// Timed, invincibility and checkpoint powerups. Their objects sit in the muted section "Powerups"
// of World1 (the runner meets them only when a test places them) and a shield in the section
// "Bonus" far along, so the early play of World1 stays as it is.
void addPowerups(Builder& b, SampleParts& parts)
{
    // Lighter gravity and a higher double jump for four seconds; every other value it writes is the
    // runner's own in World1 (speeds and jump forces are written scaled: Max Speed / 3, Jump Force / 4,
    // game speeds / 25, Time Warp / 50).
    Model feather = b.make("KXModelAssetPowerup", "Feather");
    Builder::refer(feather, "Collision Shape", b.box("Feather Shape", 30, 30));
    Builder::animate(feather, "Idle Animation", parts.particleImage);
    Builder::refer(feather, "Start Sound", parts.coinSound);
    Builder::refer(feather, "End Sound", parts.clickSound);
    b.set(feather, "Powerup Type", "kPowerupGameplay");
    b.set(feather, "Duration", 4.0);
    b.set(feather, "Appearance Chance", 100.0);
    b.set(feather, "Reward Points", 5.0);
    b.set(feather, "Show points reward", "1");
    b.setPoint(feather, "Gravity", 0, -30);
    b.setPoint(feather, "Max Speed", 81, 0);
    b.setPoint(feather, "Jump Force", 0, 60);
    b.set(feather, "Jump Counter", 2.0);
    b.set(feather, "Jump Timeout", 0.25);
    b.setPoint(feather, "Bounce Force", 0, 0);
    b.setPoint(feather, "Air Drag", 0, 0);
    b.set(feather, "Velocity Drag", 1.0);
    b.set(feather, "Rotation Drag", 1.0);
    b.set(feather, "Score Multiplier", 1.0);
    b.set(feather, "Friction", 0.0);
    b.set(feather, "Bounce", 0.0);
    b.set(feather, "Platform Friction", 0.0);
    b.set(feather, "Game Direction", 0.0);
    b.set(feather, "Game Speed Min", 100.0);
    b.set(feather, "Game Speed Max", 200.0);
    b.set(feather, "Speed Increase", 1.25);
    b.set(feather, "Time Warp", 50.0);

    Model shield = b.make("KXModelAssetPowerup", "Shield");
    Builder::refer(shield, "Collision Shape", b.box("Shield Shape", 30, 30));
    Builder::animate(shield, "Idle Animation", parts.coinImage);
    Builder::animate(shield, "Start Animation", parts.particleImage);
    b.set(shield, "Animation Placement", "kPowerupCharacterConstraint");
    b.set(shield, "Animation Behaviour", "kOverlayBehaviour");
    Builder::refer(shield, "End Sound", parts.clickSound);
    b.set(shield, "Powerup Type", "kPowerupInvincibility");
    b.set(shield, "Duration", 3.0);
    b.set(shield, "Appearance Chance", 100.0);
    b.set(shield, "Camera Flash", 0.2);

    Model checkpoint = b.make("KXModelAssetPowerup", "Checkpoint");
    Builder::refer(checkpoint, "Collision Shape", b.box("Checkpoint Shape", 30, 60));
    Builder::animate(checkpoint, "Idle Animation", parts.platformImage);
    Builder::refer(checkpoint, "Start Sound", parts.clickSound);
    b.set(checkpoint, "Powerup Type", "kPowerupCheckpoint");
    b.set(checkpoint, "Appearance Chance", 100.0);

    Model section = b.make("KXModelLevelSection", "Powerups");
    b.set(section, "Muted", "1");
    b.set(section, "Width", 1136.0);
    Builder::child(parts.world, section);
    Model floor = b.place(section, "KXModelObjectAssetUnit", "Powerups Floor", 500, 80);
    Builder::refer(floor, "Asset", parts.platformAsset);
    b.set(floor, "Object Type", "kPlatformObjectType");
    b.set(floor, "Collision Type", "kCharacterCollision");
    Builder::refer(b.place(section, "KXModelObjectAssetPowerup", "Feather 1", 300, 140), "Asset", feather);
    Builder::refer(b.place(section, "KXModelObjectAssetPowerup", "Shield 1", 500, 140), "Asset", shield);
    Builder::refer(b.place(section, "KXModelObjectAssetPowerup", "Checkpoint 1", 700, 140), "Asset", checkpoint);

    Model bonus = b.make("KXModelLevelSection", "Bonus");
    b.set(bonus, "Start Distance", 6000.0);
    b.set(bonus, "Play Cooldown", 3.0);
    b.set(bonus, "Width", 900.0);
    Builder::child(parts.world, bonus);
    Model bonusFloor = b.place(bonus, "KXModelObjectAssetUnit", "Bonus Floor", 450, 80);
    Builder::refer(bonusFloor, "Asset", parts.platformAsset);
    b.setPoint(bonusFloor, "Scale", 3.5, 1);
    b.set(bonusFloor, "Object Type", "kPlatformObjectType");
    b.set(bonusFloor, "Collision Type", "kCharacterCollision");
    Builder::refer(b.place(bonus, "KXModelObjectAssetPowerup", "Shield 2", 450, 140), "Asset", shield);
    Builder::refer(b.place(bonus, "KXModelObjectAssetPowerup", "Coin 3", 650, 140), "Asset", parts.coinAsset);
}

} // namespace kxsample
