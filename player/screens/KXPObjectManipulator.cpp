/*
 * Copies the control style into a flag when a model is set, but asks the model for its sensitivity
 * on each call.
 */
#include "player/screens/KXPObjectManipulator.h"

#include "description/models/objects/KXModelObjectManipulator.h"

void KXPObjectManipulator::initWithModel(const std::shared_ptr<KXModelObjectManipulator>& model)
{
    m_model = model;
    if (m_model) {
        m_absoluteControl = m_model->isAbsoluteStyle();
    }
}

float KXPObjectManipulator::sensitivity() const
{
    return m_model ? m_model->sensitivity() : 0.0f;
}
