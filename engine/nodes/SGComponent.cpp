/*
 * Holds a component's name and a plain pointer to its node, with enter and exit hooks that do
 * nothing unless overridden.
 */
#include "engine/nodes/SGComponent.h"

namespace sg {

SGComponent::SGComponent() = default;

SGComponent::~SGComponent() = default;

SGComponent* SGComponent::create(const std::string& name) {
    auto* component = new SGComponent();
    component->setName(name);
    component->autorelease();
    return component;
}

const std::string& SGComponent::getName() const {
    return m_name;
}

// The container stores a component under the name it has when added, so set the name before that.
void SGComponent::setName(const std::string& name) {
    m_name = name;
}

SGNode* SGComponent::getOwner() const {
    return m_owner;
}

void SGComponent::setOwner(SGNode* owner) {
    m_owner = owner;
}

void SGComponent::onEnter() {}

void SGComponent::onExit() {}

} // namespace sg
