/*
 * Holds the two installed queries and asks them afresh on each call, so a changed setting counts
 * from the next play.
 */
#include "audio/sound/KXSoundMuteFlags.h"

namespace {
KXSoundMuteFlags::Query s_muteEffects;
KXSoundMuteFlags::Query s_muteBackground;
} // namespace

void KXSoundMuteFlags::install(Query muteEffects, Query muteBackground)
{
    s_muteEffects = std::move(muteEffects);
    s_muteBackground = std::move(muteBackground);
}

bool KXSoundMuteFlags::muteEffects()
{
    return s_muteEffects ? s_muteEffects() : false;
}

bool KXSoundMuteFlags::muteBackground()
{
    return s_muteBackground ? s_muteBackground() : false;
}

bool KXSoundMuteFlags::isInstalled()
{
    // False when just one query is installed, though that one is still asked.
    return s_muteEffects && s_muteBackground;
}
