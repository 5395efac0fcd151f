#pragma once

#include "audio/music/AXPropertyModifier.h"

class AXSoundSource;

// Bends a sound source's pitch; the stop action stops the source. The target is not owned.
class AXSoundSourcePitchBender : public AXPropertyModifier {
public:
    AXSoundSourcePitchBender(AXSoundSource* target, int interpolationType, float startValue, float endValue)
        : AXPropertyModifier(interpolationType, startValue, endValue), m_target(target)
    {
    }

    AXSoundSource* target() const { return m_target; }
    float targetProperty() const override;

protected:
    void setTargetProperty(float value) override;
    void stopTarget() override;

private:
    AXSoundSource* m_target;
};
