#pragma once

#include <memory>
#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/screens/KXNode.h"

class KXModelScreenScene;

// World node of the screen graph: its screen is its world; its output "UI" leads to the interface
// node shown over the world.
class KXNodeScene : public KXNode {
    KX_MODEL_FAMILY(KXNodeScene, KXNode, "")

public:
    // An empty name becomes "New World N", N the first number no world node in the store has.
    explicit KXNodeScene(const std::string& name);
    KXNodeScene(const KXNodeScene& source);

    // "UI" and every attribute that is not an output port.
    bool isBuiltInAttribute(const KXBaseAttribute* attribute) const override;
    // The node's first screen child as a world; empty when it has none or it is no world.
    std::shared_ptr<KXModelScreenScene> scene() const;
};
