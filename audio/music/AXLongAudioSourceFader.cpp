/*
 * Lets a property ramp read and write a source's volume.
 */
#include "audio/music/AXLongAudioSourceFader.h"

#include "audio/music/AXLongAudioSource.h"

float AXLongAudioSourceFader::targetProperty() const
{
    return m_target->volume();
}

void AXLongAudioSourceFader::setTargetProperty(float value)
{
    m_target->setVolume(value);
}

// Pausing leaves the source's stopped flag alone, so its resume is not refused for that.
void AXLongAudioSourceFader::stopTarget()
{
    m_target->pause();
}
