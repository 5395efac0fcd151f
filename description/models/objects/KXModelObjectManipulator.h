#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObject.h"

class KXAttributeFloat;
class KXAttributeStringList;

// An on-screen joystick, and the base of the tilt control: "Sensitivity" scales its output (0, the
// default, moves nothing) and "Control Style" picks absolute or relative control.
class KXModelObjectManipulator : public KXModelObject {
    KX_MODEL_FAMILY(KXModelObjectManipulator, KXModelObject, "")

public:
    explicit KXModelObjectManipulator(const std::string& name);
    KXModelObjectManipulator(const KXModelObjectManipulator& source);

    float sensitivity() const;
    const std::string& controlStyle() const;
    // "Control Style" is exactly "kControlStyleAbsolute"; any other text is the relative style.
    bool isAbsoluteStyle() const;

protected:
    KXAttributeFloat* m_sensitivity = nullptr;
    KXAttributeStringList* m_controlStyle = nullptr;

private:
    static const KXAttributeTable<KXModelObjectManipulator>& attributeTable();
};
