/*
 * Lets the base modifier read and write a source's pitch through a borrowed pointer, which must
 * stay valid throughout.
 */
#include "audio/music/AXSoundSourcePitchBender.h"

#include "audio/music/AXSoundSource.h"

float AXSoundSourcePitchBender::targetProperty() const
{
    return m_target->pitch();
}

void AXSoundSourcePitchBender::setTargetProperty(float value)
{
    m_target->setPitch(value);
}

void AXSoundSourcePitchBender::stopTarget()
{
    m_target->stop();
}
