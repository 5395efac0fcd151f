/*
 * Carries a model behind the engine's plain sender pointer: a holder sits in a node's user object,
 * and the lookups cast their way back to it.
 */
#include "player/objects/KXObjectModelHolder.h"

#include <utility>

#include "description/store/KXModel.h"
#include "engine/nodes/SGNode.h"

KXObjectModelHolder::KXObjectModelHolder(std::shared_ptr<KXModel> model)
    : m_model(std::move(model))
{
}

KXObjectModelHolder* KXObjectModelHolder::create(std::shared_ptr<KXModel> model)
{
    auto* holder = new KXObjectModelHolder(std::move(model));
    // The caller owns no reference, so something must retain the holder before the pool drains.
    holder->autorelease();
    return holder;
}

std::shared_ptr<KXModel> KXObjectModelHolder::modelOf(sg::SGObject* object)
{
    auto* node = dynamic_cast<sg::SGNode*>(object);
    if (!node) {
        return nullptr;
    }
    auto* holder = dynamic_cast<KXObjectModelHolder*>(node->getUserObject());
    return holder ? holder->model() : nullptr;
}

bool KXObjectModelHolder::modelIdOf(sg::SGObject* sender, std::uint32_t* modelId)
{
    const std::shared_ptr<KXModel> model = modelOf(sender);
    if (!model) {
        return false;
    }
    // A null modelId makes this a plain test for a model.
    if (modelId) {
        *modelId = model->id();
    }
    return true;
}
