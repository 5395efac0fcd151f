#include "description/models/objects/KXModelObjectButtonSwitch.h"

#include "description/attributes/KXAttributeStringList.h"

KXModelObjectButtonSwitch::KXModelObjectButtonSwitch(const std::string& name)
    : KXModelObjectButton(name)
{
    if (m_action != nullptr) {
        m_action->setValue("kInputControllerActionButton", true);
    }
}

KXModelObjectButtonSwitch::KXModelObjectButtonSwitch(const KXModelObjectButtonSwitch& source)
    : KXModelObjectButton(source)
{
}
