/*
 * Builds the margins afresh on each request, from the installed function if there is one and
 * otherwise from the shared gameplay settings, so changed settings show up at the next call.
 */
#include "player/objects/KXPViewMargins.h"

#include <utility>

#include "player/gameplay/KXPGameplaySettings.h"

namespace {

std::function<KXPViewMargins()>& installedSource()
{
    // Constructed on first use, so a source can be installed during static initialisation of
    // another file.
    static std::function<KXPViewMargins()> source;
    return source;
}

} // namespace

KXPViewMargins KXPViewMargins::current()
{
    if (installedSource()) {
        return installedSource()();
    }
    KXPViewMargins margins;
    const KXPGameplaySettings* settings = KXPGameplaySettings::shared();
    margins.back = settings->backDeletionThreshold();
    margins.sides = settings->sidesDeletionThreshold();
    margins.originOffset = visibleOriginOffset();
    return margins;
}

void KXPViewMargins::setSource(std::function<KXPViewMargins()> source)
{
    installedSource() = std::move(source);
}
