#include "description/models/screens/KXNodeScene.h"

#include "description/attributes/KXAttributeString.h"
#include "description/models/screens/KXNodeNames.h"

KXNodeScene::KXNodeScene(const std::string& name)
    : KXNode(name)
{
    if (name.empty() && nameAttribute() != nullptr) {
        nameAttribute()->setValue(kxFirstFreeNodeName<KXNodeScene>("New World "), true);
    }
}

KXNodeScene::KXNodeScene(const KXNodeScene& source)
    : KXNode(source)
{
}
