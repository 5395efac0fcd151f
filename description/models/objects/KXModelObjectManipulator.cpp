#include "description/models/objects/KXModelObjectManipulator.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelChoices.h"
#include "description/models/KXModelHelpers.h"

const KXAttributeTable<KXModelObjectManipulator>& KXModelObjectManipulator::attributeTable()
{
    static const KXAttributeTable<KXModelObjectManipulator> table = {
        kxAttribute(&KXModelObjectManipulator::m_sensitivity, "Sensitivity"),
        kxAttribute(&KXModelObjectManipulator::m_controlStyle, "Control Style"),
    };
    return table;
}

KXModelObjectManipulator::KXModelObjectManipulator(const std::string& name)
    : KXModelObject(name)
{
    attributeTable().create(*this);
}

KXModelObjectManipulator::KXModelObjectManipulator(const KXModelObjectManipulator& source)
    : KXModelObject(source)
{
    attributeTable().rebind(*this);
}

float KXModelObjectManipulator::sensitivity() const
{
    return kxValueOr(m_sensitivity, 0.0f);
}

const std::string& KXModelObjectManipulator::controlStyle() const
{
    return kxTextOf(m_controlStyle);
}

bool KXModelObjectManipulator::isAbsoluteStyle() const
{
    return manipulatorControlStyleFromText(controlStyle()) == KXManipulatorControlStyle::kControlStyleAbsolute;
}
