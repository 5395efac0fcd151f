/*
 * Passes the base modifier's reads, writes and stop straight to one source's gain; that source
 * must outlive the fader.
 */
#include "audio/music/AXSoundSourceFader.h"

#include "audio/music/AXSoundSource.h"

float AXSoundSourceFader::targetProperty() const
{
    return m_target->gain();
}

void AXSoundSourceFader::setTargetProperty(float value)
{
    m_target->setGain(value);
}

void AXSoundSourceFader::stopTarget()
{
    m_target->stop();
}
