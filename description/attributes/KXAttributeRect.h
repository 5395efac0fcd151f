#pragma once

#include "description/attributes/KXAttributeValue.h"
#include "engine/math/SGRect.h"

// A rectangle (x, y, width, height), written as an array of four float32.
class KXAttributeRect : public KXAttributeValue<sg::SGRect> {
    KX_ATTRIBUTE_CLASS(KXAttributeRect)

public:
    KXAttributeRect(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXAttributeRect(const std::string& name, KXAttributeOwner* owner, const KXAttributeRect& source);

    // Stores a value that differs by SGRect::equals; notifies unless silent.
    void setValue(const sg::SGRect& value, bool silent);

    // "value" as "{{%.2f,%.2f},{%.2f,%.2f}}"; reading replaces a differing value without notification.
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    sg::SGDictionary* dictionary() const override;
};
