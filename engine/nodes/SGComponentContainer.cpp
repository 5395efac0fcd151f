/*
 * Attaches named components to a node, runs their enter and exit hooks and forwards the frame
 * update to them. The dictionary is both the name index and the owner of the components, and stays
 * null until add creates it. Passes over all components work on a separate retained list, so a
 * hook or update may change the dictionary without upsetting the loop. A component's owner pointer
 * doubles as the mark that it is still attached.
 */
#include "engine/nodes/SGComponentContainer.h"

#include <vector>

#include "engine/nodes/SGComponent.h"
#include "engine/base/SGDictionary.h"
#include "engine/nodes/SGNode.h"

namespace sg {

namespace {

// The stored components in insertion order, each retained; the caller releases them.
std::vector<SGComponent*> retainedComponents(const SGDictionary* components) {
    std::vector<SGComponent*> list;
    for (SGDictElement* e = components->firstElement(); e != nullptr; e = e->nextElement()) {
        if (auto* component = dynamic_cast<SGComponent*>(e->getObject())) {
            component->retain();
            list.push_back(component);
        }
    }
    return list;
}

} // namespace

SGComponentContainer::SGComponentContainer(SGNode* owner) : m_owner(owner) {}

SGComponentContainer::~SGComponentContainer() {
    if (m_components) {
        m_components->release();
    }
}

SGComponent* SGComponentContainer::get(const char* name) const {
    if (name == nullptr || m_components == nullptr) {
        return nullptr;
    }
    return dynamic_cast<SGComponent*>(m_components->objectForKey(std::string(name)));
}

bool SGComponentContainer::add(SGComponent* component) {
    if (component == nullptr) {
        return false;
    }
    if (m_components == nullptr) {
        m_components = new SGDictionary();
        m_owner->scheduleUpdate();
    }
    // The first holder of a name keeps it; a rejected component gets no owner and no onEnter call.
    if (m_components->objectForKey(component->getName()) != nullptr) {
        return false;
    }
    // The owner and the dictionary entry are both in place before onEnter, so the hook can use its
    // node and look itself up by name.
    component->setOwner(m_owner);
    m_components->setObject(component, component->getName());
    component->onEnter();
    return true;
}

bool SGComponentContainer::remove(const char* name) {
    SGComponent* component = get(name);
    if (component == nullptr) {
        return false;
    }
    // Kept alive until its exit has run, whatever the exit does to the container.
    component->retain();
    // The exit hook runs while the owner is still set, so it can still reach the node.
    component->onExit();
    component->setOwner(nullptr);
    m_components->removeObjectForKey(std::string(name));
    component->release();
    return true;
}

void SGComponentContainer::removeAll() {
    if (m_components == nullptr) {
        return;
    }
    const std::vector<SGComponent*> components = retainedComponents(m_components);
    // The dictionary is emptied only after this loop, so an exit hook can still look up its
    // siblings by name.
    for (SGComponent* component : components) {
        component->onExit();
        component->setOwner(nullptr);
    }
    m_components->removeAllObjects();
    for (SGComponent* component : components) {
        component->release();
    }
    m_owner->unscheduleUpdate();
}

void SGComponentContainer::visit(float dt) {
    if (m_components == nullptr) {
        return;
    }
    // A component removed by an earlier one's update in this pass is skipped.
    const std::vector<SGComponent*> components = retainedComponents(m_components);
    for (SGComponent* component : components) {
        // Removal clears the owner, which makes this test fail; the list's own reference keeps the
        // pointer valid until then. A component added during the pass is not in the list and waits
        // for the next visit.
        if (component->getOwner() == m_owner) {
            component->update(dt);
        }
    }
    for (SGComponent* component : components) {
        component->release();
    }
}

bool SGComponentContainer::isEmpty() const {
    return m_components == nullptr || m_components->count() == 0;
}

} // namespace sg
