/*
 * Builds world nodes, which take a free default name when given none and own an output port "UI",
 * and gets a node's world from its first screen.
 */
#include "description/models/screens/KXNodeScene.h"

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXAttributeString.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/models/screens/KXNodeNames.h"

KXNodeScene::KXNodeScene(const std::string& name)
    : KXNode(name)
{
    if (name.empty() && nameAttribute() != nullptr) {
        nameAttribute()->setValue(kxFirstFreeNodeName<KXNodeScene>("New World "), true);
    }
    addOutputPort("UI");
}

KXNodeScene::KXNodeScene(const KXNodeScene& source)
    : KXNode(source)
{
}

bool KXNodeScene::isBuiltInAttribute(const KXBaseAttribute* attribute) const
{
    // The base rule leaves out output ports, so this one is admitted by name.
    return (attribute != nullptr && attribute->name() == "UI") || KXNode::isBuiltInAttribute(attribute);
}

std::shared_ptr<KXModelScreenScene> KXNodeScene::scene() const
{
    std::shared_ptr<KXModelScreen> first = screen();
    // This check is what makes the static cast below valid.
    if (!first || !first->isKindOf(KXModelScreenScene::staticType())) {
        return std::shared_ptr<KXModelScreenScene>();
    }
    return std::static_pointer_cast<KXModelScreenScene>(first);
}
