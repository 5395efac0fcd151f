#pragma once

#include "audio/music/AXPropertyModifier.h"

class AXLongAudioSource;

// Fades a long audio source's volume; the stop action pauses the source. The target is not owned.
class AXLongAudioSourceFader : public AXPropertyModifier {
public:
    AXLongAudioSourceFader(AXLongAudioSource* target, int interpolationType, float startValue, float endValue)
        : AXPropertyModifier(interpolationType, startValue, endValue), m_target(target)
    {
    }

    AXLongAudioSource* target() const { return m_target; }
    float targetProperty() const override;

protected:
    void setTargetProperty(float value) override;
    void stopTarget() override;

private:
    AXLongAudioSource* m_target;
};
