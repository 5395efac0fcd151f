#pragma once

#include <memory>

#include "player/objects/KXPObject.h"

class KXBaseModelObjectGroup;

// A group layer on the game field (type bits 0x400): with "Auto Depth Sorting" it re-orders the
// members of its group model, the runtime objects under its world layer built from the model's
// children, by their position every frame. Main thread only.
class KXPObjectGroup : public KXPObject {
public:
    // An autoreleased group; null without a model.
    static KXPObjectGroup* create(const std::shared_ptr<KXBaseModelObjectGroup>& model);

    // Replaces the object update: only the depth sorting.
    void update(float dt) override;

private:
    explicit KXPObjectGroup(const std::shared_ptr<KXBaseModelObjectGroup>& model);
};
