/*
 * Carries a fade's value to the engine's master gain, so all that engine's sounds fade together.
 */
#include "audio/music/AXSoundEngineFader.h"

#include "audio/music/AXSoundEngine.h"

float AXSoundEngineFader::targetProperty() const
{
    return m_target->masterGain();
}

void AXSoundEngineFader::setTargetProperty(float value)
{
    m_target->setMasterGain(value);
}

void AXSoundEngineFader::stopTarget()
{
    m_target->stopAllSounds();
}
