/*
 * Holds the two text settings of the tilt control and answers whether tilting moves the
 * characters. Its own table creates or re-binds the attributes after the manipulator base is
 * built, as the getters rely on those pointers. Loading and change handling go straight to the
 * root model, past the classes in between.
 */
#include "description/models/objects/KXModelObjectAccelerometer.h"

#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelChoices.h"
#include "description/models/KXModelHelpers.h"

const KXAttributeTable<KXModelObjectAccelerometer>& KXModelObjectAccelerometer::attributeTable()
{
    static const KXAttributeTable<KXModelObjectAccelerometer> table = {
        kxAttribute(&KXModelObjectAccelerometer::m_controlType, "Control Type"),
        kxAttribute(&KXModelObjectAccelerometer::m_activeAxes, "Active Axes"),
    };
    return table;
}

KXModelObjectAccelerometer::KXModelObjectAccelerometer(const std::string& name)
    : KXModelObjectManipulator(name)
{
    attributeTable().create(*this);
}

KXModelObjectAccelerometer::KXModelObjectAccelerometer(const KXModelObjectAccelerometer& source)
    : KXModelObjectManipulator(source)
{
    attributeTable().rebind(*this);
}

void KXModelObjectAccelerometer::unpack(const KXMessagePackMap& map)
{
    // The qualified call skips the overrides of the manipulator and the other classes between it
    // and the root, so reading added there does not take effect for this class.
    KXModel::unpack(map);
}

void KXModelObjectAccelerometer::initWithDictionary(sg::SGDictionary* dictionary)
{
    KXModel::initWithDictionary(dictionary);
}

void KXModelObjectAccelerometer::attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind)
{
    KXModel::attributeChanged(attribute, kind);
}

sg::SGSize KXModelObjectAccelerometer::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}

const std::string& KXModelObjectAccelerometer::controlType() const
{
    return kxTextOf(m_controlType);
}

const std::string& KXModelObjectAccelerometer::activeAxes() const
{
    return kxTextOf(m_activeAxes);
}

bool KXModelObjectAccelerometer::movesCharacters() const
{
    // The text goes through the shared conversion, so the conversion decides how an unknown or
    // empty text is treated.
    return KXAccelerometerSettings::controlTypeFromText(controlType()) == KXAccelerometerSettings::ControlType::kControlTypeMove;
}
