#pragma once

#include <functional>
#include <vector>

#include "engine/nodes/SGNode.h"
#include "player/objects/KXPObjectBackgroundLayer.h"
#include "player/screens/KXPGameFieldCamera.h"

namespace screens_test {

// Stands in for the game scene's frame, scheduled on the director: whatever the real frame time,
// every frame steps the camera and the background layers with dt 1/60, moves the layers along with
// the camera and scrolls them by its progress. beforeCamera runs first (the scene hands the target).
class FieldDriver : public sg::SGNode {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    static FieldDriver* create(KXPGameFieldCamera* camera)
    {
        auto* driver = new FieldDriver();
        driver->init();
        driver->autorelease();
        driver->m_camera = camera;
        driver->scheduleUpdate();
        return driver;
    }

    void update(float) override
    {
        ++frames;
        if (beforeCamera) {
            beforeCamera();
        }
        m_camera->update(kStep);
        const sg::SGPoint move = m_camera->getLastMove();
        for (KXPObjectBackgroundLayer* layer : layers) {
            layer->update(kStep);
            layer->setPosition(layer->getPosition() + move);
            layer->scroll(move.x + move.y, kStep);
        }
        if (afterCamera) {
            afterCamera();
        }
    }

    int frames = 0;
    std::vector<KXPObjectBackgroundLayer*> layers;
    std::function<void()> beforeCamera;
    std::function<void()> afterCamera;

private:
    KXPGameFieldCamera* m_camera = nullptr;
};

} // namespace screens_test
