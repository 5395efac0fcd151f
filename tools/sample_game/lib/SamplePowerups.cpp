#include <algorithm>
#include <cmath>

#include "tools/sample_game/lib/SampleAdditions.h"
#include "tools/sample_game/lib/SampleCanvas.h"

namespace kxsample {

namespace {

using Colour = SampleCanvas::Colour;

// The shield to pick up: a heater shield, silver rimmed and violet, with a white band down its
// middle; unlike the round gold coin.
SampleCanvas shieldPicture()
{
    SampleCanvas canvas(36, 42);
    auto halfWidth = [](int row, int inset) {
        // Straight sides down to two fifths of the height, then a curve to the point at the bottom.
        const double t = row < 16 ? 0.0 : (row - 16) / 25.0;
        return static_cast<int>(std::lround((17.0 - inset) * std::sqrt(std::max(0.0, 1.0 - t * t))));
    };
    for (int row = 0; row < 42; ++row) {
        const int outer = halfWidth(row, 0);
        canvas.fillRect(18 - outer, row, 2 * outer, 1, {215, 215, 225, 255});
        const int inner = row < 3 || row > 38 ? 0 : halfWidth(row, 3);
        canvas.fillRect(18 - inner, row, 2 * inner, 1, {130, 50, 200, 255});
    }
    canvas.fillRect(15, 3, 6, 34, {255, 255, 255, 255});
    return canvas;
}

// What the runner wears while the shield lasts: a pale ring round it, clear of its own picture.
SampleCanvas shieldBubble()
{
    SampleCanvas canvas(100, 100);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const double d = std::hypot(x - 49.5, y - 49.5);
            if (d >= 41.0 && d <= 48.0) {
                canvas.set(x, y, {150, 230, 255, d < 43.0 ? std::uint8_t{255} : std::uint8_t{200}});
            }
        }
    }
    return canvas;
}

} // namespace

// Timed, invincibility and checkpoint powerups (the shield shows a badge to pick up and a ring round
// the runner while it lasts). Their objects sit in the muted section "Powerups"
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
    Builder::animate(shield, "Idle Animation", b.picture("Shield Badge", shieldPicture()));
    Builder::animate(shield, "Start Animation", b.picture("Shield Bubble", shieldBubble()));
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
