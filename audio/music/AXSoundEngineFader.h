#pragma once

#include "audio/music/AXPropertyModifier.h"

class AXSoundEngine;

// Fades the sound engine's master gain; the stop action stops all its sounds. The target is not owned.
class AXSoundEngineFader : public AXPropertyModifier {
public:
    AXSoundEngineFader(AXSoundEngine* target, int interpolationType, float startValue, float endValue)
        : AXPropertyModifier(interpolationType, startValue, endValue), m_target(target)
    {
    }

    AXSoundEngine* target() const { return m_target; }
    float targetProperty() const override;

protected:
    void setTargetProperty(float value) override;
    void stopTarget() override;

private:
    AXSoundEngine* m_target;
};
