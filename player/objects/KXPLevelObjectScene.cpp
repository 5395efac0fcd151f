#include "player/objects/KXPLevelObjectScene.h"

#include <utility>

namespace {

KXPLevelObjectScene::Source& source()
{
    static KXPLevelObjectScene::Source instance;
    return instance;
}

} // namespace

void KXPLevelObjectScene::setSource(Source from)
{
    source() = std::move(from);
}

std::shared_ptr<KXPLevelObjectScene> KXPLevelObjectScene::above(sg::SGNode* node)
{
    return source() ? source()(node) : nullptr;
}

bool KXPLevelObjectScene::hasSource()
{
    return static_cast<bool>(source());
}
