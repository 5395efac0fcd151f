/*
 * Builds interface nodes, which take a default name when given none.
 */
#include "description/models/screens/KXNodeUI.h"

#include "description/attributes/KXAttributeString.h"
#include "description/models/screens/KXNodeNames.h"

KXNodeUI::KXNodeUI(const std::string& name)
    : KXNode(name)
{
    if (name.empty() && nameAttribute() != nullptr) {
        // With "New UI 1" and "New UI 3" taken, this gives "New UI 2".
        nameAttribute()->setValue(kxFirstFreeNodeName<KXNodeUI>("New UI "), true);
    }
}

KXNodeUI::KXNodeUI(const KXNodeUI& source)
    : KXNode(source)
{
}
