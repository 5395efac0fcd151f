#pragma once

#include "audio/music/AXPropertyModifier.h"

class AXSoundSource;

// Moves a sound source's pan; the stop action stops the source. The target is not owned.
class AXSoundSourcePanner : public AXPropertyModifier {
public:
    AXSoundSourcePanner(AXSoundSource* target, int interpolationType, float startValue, float endValue)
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
