#pragma once

#include <string>

#include "engine/base/SGObject.h"

namespace sg {

class SGNode;

// A named part attached to a node through its component container. The owner is not retained; the
// container sets it on addition and clears it on removal. update(dt) runs once per frame while attached.
class SGComponent : public SGObject {
public:
    SGComponent();
    ~SGComponent() override;

    // New component with the name, autoreleased.
    static SGComponent* create(const std::string& name);

    virtual const std::string& getName() const;
    virtual void setName(const std::string& name);
    virtual SGNode* getOwner() const;
    // Not retained; null when detached.
    virtual void setOwner(SGNode* owner);
    // Called by the container after the component was stored; empty here.
    virtual void onEnter();
    // Called by the container before the component is removed; empty here.
    virtual void onExit();

private:
    SGComponent(const SGComponent&) = delete;
    SGComponent& operator=(const SGComponent&) = delete;

    std::string m_name;
    SGNode* m_owner = nullptr;
};

} // namespace sg
