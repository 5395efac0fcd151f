#pragma once

#include <memory>

#include <box2d/box2d.h>

#include "player/objects/KXPObjectAsset.h"

class KXModelObjectTeleport;

// A portal of a level (a teleport model). A character (not a spawned copy, not dying or removed)
// that touches an active, not exit-only portal is captured; while it stays captured the portal
// transports it every frame: the game scene re-creates it at every other portal of the same group
// closer than "Search Radius" (after the physics step), and each such target turns inactive so the
// copy does not travel back. "Delete Input Object" removes the captured character after a transport
// that found a target; "Single Use" removes the portal then. Without a target in reach the portal
// keeps its character and keeps looking. One capture makes at most kMaxTransportsPerCapture
// transports that found targets; then the portal lets the character go (active again, state 0), so a
// character left standing in a portal never makes copies without end. The captured character is not
// retained: the portal listens for its removal. Without a game scene above it (KXPLevelObjectScene)
// the portal does nothing.
// Main thread; captures happen inside the world step and only record the character.
class KXPObjectAssetTeleport : public KXPObjectAsset {
public:
    static constexpr int kMaxTransportsPerCapture = 16;

    // Teleport (type 0x100), collision kind 1.
    explicit KXPObjectAssetTeleport(const std::shared_ptr<KXBaseModelObject>& model);
    // Stops listening to the captured character.
    ~KXPObjectAssetTeleport() override;

    // An autoreleased portal of the model.
    static KXPObjectAssetTeleport* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Makes KXPObjectAsset::createAsset build portals for teleport models.
    static void registerAssetClass();

    // Replaces the asset's update: state 1 every frame while a character is captured, nothing else.
    void update(float dt) override;
    // 5 lets the captured character go; 1 transports it (see the class note).
    void setState(int state) override;
    // The asset's body made dynamic with its first fixture a sensor and no gravity.
    void createPhysicsBody(b2World* world, bool mayOmit) override;
    // The capture (see the class note); no listeners, no damage.
    void beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld) override;

    // The model's "Group ID"; 0 without a teleport model.
    float groupId() const;
    KXPObjectAsset* captured() const { return m_captured; }
    // Transports of the current capture that found a target.
    int transports() const { return m_transports; }
    // The captured character was removed: active again, state 0, nothing captured.
    void onCapturedRemoved(KXPObjectAsset* asset, KXPObjectAsset* other);

    std::shared_ptr<KXModelObjectTeleport> teleportModel() const;

private:
    // Stops listening to the captured character and forgets it.
    void letGo();
    // Sends the captured character to the targets of the group in reach; true when one was found.
    bool transport();

    KXPObjectAsset* m_captured = nullptr;
    int m_transports = 0;
};
