#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectButton.h"

// Button with two states that feeds the input controller; its "Action" is
// "kInputControllerActionButton" unless the data says otherwise.
class KXModelObjectButtonSwitch : public KXModelObjectButton {
    KX_MODEL_FAMILY(KXModelObjectButtonSwitch, KXModelObjectButton, "Switch Button")

public:
    // The button, then "Action" set silently to "kInputControllerActionButton".
    explicit KXModelObjectButtonSwitch(const std::string& name);
    // The button copy.
    KXModelObjectButtonSwitch(const KXModelObjectButtonSwitch& source);
};
