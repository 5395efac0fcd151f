#pragma once

#include <functional>
#include <memory>

#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/nodes/SGNode.h"

class b2Fixture;
class KXModelScreenScene;
class KXPGameplaySettings;

// The node under which every game object of a game scene lives: the view stays, the camera moves the
// whole field. Each update scrolls the field against the game direction at the current game speed,
// then keeps the target (the controlled characters' tracked point) inside the world's object frame:
// per side the field follows it, the characters are pushed back inside, or they are killed, as the
// world's edge settings say. Without a world model it only scrolls. Installs itself as the camera
// layer that runtime objects measure their depth against. Main thread only.
class KXPGameFieldCamera : public sg::SGNode {
public:
    // Whether an advertising banner shows at the bottom of the screen.
    using BannerVisibleTest = bool (*)();
    // Where the camera's kills and pushes of the controlled characters go.
    struct CharacterHandlers {
        std::function<void()> kill;
        std::function<void(const sg::SGPoint& offset)> push;
    };

    KXPGameFieldCamera();
    ~KXPGameFieldCamera() override;

    // An autoreleased camera; null when the node cannot initialise.
    static KXPGameFieldCamera* create();

    // One camera step; the scene calls it with dt 1/60 every frame, outside the world step (a push
    // moves bodies).
    void update(float dt) override;

    // Keeps the world model and resets the frame.
    void setModel(const std::shared_ptr<KXModelScreenScene>& model);
    // With a model: the frame from the world's "Object Frame Rect" times the design area (placed in
    // the window as the director places it), last move and target (0, 0). Nothing without a model.
    void resetFrame();
    // The point to keep in the frame; exactly (0, 0) (no characters yet) is ignored.
    void setTarget(const sg::SGPoint& point);
    // The camera's start position minus its end position in the last update.
    const sg::SGPoint& getLastMove() const { return m_lastMove; }
    // Whether the fixture's box lies wholly inside the frame widened by 10 points on every side.
    // False for a null fixture or one of a disabled body (it has no box).
    bool isFixtureInView(const b2Fixture* fixture) const;

    // The share of the target's excess the field moves per update (1 at construction).
    float followFactor() const { return m_followFactor; }
    void setFollowFactor(float factor) { m_followFactor = factor; }
    const sg::SGPoint& target() const { return m_target; }
    const sg::SGRect& frameRect() const { return m_frameRect; }
    const std::shared_ptr<KXModelScreenScene>& model() const { return m_model; }

    // Replaces the banner test the camera asks every update; null goes back to the ad controller.
    static void setBannerVisibleTest(BannerVisibleTest test);
    // Replaces where kills and pushes go; empty handlers go back to the current input controller.
    static void setCharacterHandlers(CharacterHandlers handlers);
    // Whether the node is a game-field camera.
    static bool isCamera(const sg::SGNode* node);

private:
    KXPGameFieldCamera(const KXPGameFieldCamera&) = delete;
    KXPGameFieldCamera& operator=(const KXPGameFieldCamera&) = delete;

    sg::SGPoint m_target;
    sg::SGRect m_frameRect;
    sg::SGPoint m_lastMove;
    std::shared_ptr<KXModelScreenScene> m_model;
    KXPGameplaySettings* m_gameplay = nullptr;
    float m_followFactor = 1.0f;
};
