/*
 * Makes the shared manager; sharedManagerPostingTo keeps the pointer, so the result is dropped.
 */
#include "audio/music/AXAsynchInitialiser.h"

#include "audio/music/AXAudioManager.h"

void AXAsynchInitialiser::main() const
{
    AXAudioManager::sharedManagerPostingTo(m_scheduler);
}
