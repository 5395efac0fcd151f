#pragma once

#include <string>

namespace sg {

class SGComponent;
class SGDictionary;
class SGNode;

// The components of one node by name. The dictionary (which retains the components) is made on the
// first addition, which also schedules the owner's per-frame update; removeAll unschedules it. The
// owner is not retained: the node owns the container and deletes it in its destructor.
class SGComponentContainer {
public:
    explicit SGComponentContainer(SGNode* owner);
    // Releases the dictionary and with it the components.
    virtual ~SGComponentContainer();

    // The component stored under the name, or null (also for a null name or before any addition).
    virtual SGComponent* get(const char* name) const;
    // False for a null component or when the name is taken; else stores it (retained), sets its owner
    // and tells it it entered.
    virtual bool add(SGComponent* component);
    // False when nothing is stored under the name; else tells it it exited, clears its owner and
    // releases it.
    virtual bool remove(const char* name);
    // Every component exits, loses its owner and is released; the owner's update is unscheduled.
    // Nothing happens before the first addition.
    virtual void removeAll();
    // update(dt) of every component in insertion order.
    virtual void visit(float dt);

    // True before the first addition or with no components.
    bool isEmpty() const;

private:
    SGComponentContainer(const SGComponentContainer&) = delete;
    SGComponentContainer& operator=(const SGComponentContainer&) = delete;

    SGDictionary* m_components = nullptr;
    SGNode* m_owner;
};

} // namespace sg
