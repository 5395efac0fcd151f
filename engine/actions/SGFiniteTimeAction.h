#pragma once

#include "engine/actions/SGAction.h"

namespace sg {

// An action with a duration in seconds; a duration of 0 is stored as FLT_EPSILON.
class SGFiniteTimeAction : public SGAction {
public:
    SGFiniteTimeAction() = default;
    ~SGFiniteTimeAction() override = default;

    SGObject* copyWithZone(SGZone* zone) override;

    float getDuration() const { return m_duration; }
    void setDuration(float duration);

protected:
    float m_duration = 0.0f;
};

} // namespace sg
