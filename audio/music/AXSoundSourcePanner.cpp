/*
 * Connects the base modifier to a source's pan; the target must be non-null and alive at each
 * call.
 */
#include "audio/music/AXSoundSourcePanner.h"

#include "audio/music/AXSoundSource.h"

float AXSoundSourcePanner::targetProperty() const
{
    return m_target->pan();
}

void AXSoundSourcePanner::setTargetProperty(float value)
{
    m_target->setPan(value);
}

void AXSoundSourcePanner::stopTarget()
{
    m_target->stop();
}
