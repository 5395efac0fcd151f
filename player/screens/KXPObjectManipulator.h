#pragma once

#include <memory>

#include "engine/nodes/SGNode.h"

class KXModelObjectManipulator;

// Base of the on-screen joystick and the tilt control: keeps the manipulator model (shared) and
// whether it asks for absolute control. Main thread only.
class KXPObjectManipulator : public sg::SGNode {
public:
    KXPObjectManipulator() = default;
    ~KXPObjectManipulator() override = default;

    // Stores the model; absolute control follows its "Control Style". An empty model is stored too
    // but leaves the absolute flag as it was.
    virtual void initWithModel(const std::shared_ptr<KXModelObjectManipulator>& model);
    // The model's "Sensitivity"; 0 without a model.
    virtual float sensitivity() const;

    bool isAbsoluteControl() const { return m_absoluteControl; }
    const std::shared_ptr<KXModelObjectManipulator>& model() const { return m_model; }

protected:
    std::shared_ptr<KXModelObjectManipulator> m_model;
    bool m_absoluteControl = false;
};
