#pragma once

#include "audio/music/AXPropertyModifier.h"

class AXSoundSource;

// Fades a sound source's gain; the stop action stops the source. The target is not owned.
class AXSoundSourceFader : public AXPropertyModifier {
public:
    AXSoundSourceFader(AXSoundSource* target, int interpolationType, float startValue, float endValue)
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
