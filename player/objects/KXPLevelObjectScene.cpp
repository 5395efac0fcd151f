/*
 * Keeps one process-wide source function and sends each scene lookup through it; no scene is
 * cached here, so above() asks the source again on every call.
 */
#include "player/objects/KXPLevelObjectScene.h"

#include <utility>

namespace {

KXPLevelObjectScene::Source& sourceStorage()
{
    // Built on first use, so installing a source does not depend on static initialisation order.
    static KXPLevelObjectScene::Source instance;
    return instance;
}

} // namespace

void KXPLevelObjectScene::setSource(Source from)
{
    sourceStorage() = std::move(from);
}

std::shared_ptr<KXPLevelObjectScene> KXPLevelObjectScene::above(sg::SGNode* node)
{
    return sourceStorage() ? sourceStorage()(node) : nullptr;
}

bool KXPLevelObjectScene::hasSource()
{
    return static_cast<bool>(sourceStorage());
}

const KXPLevelObjectScene::Source& KXPLevelObjectScene::source()
{
    return sourceStorage();
}
