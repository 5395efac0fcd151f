#pragma once

#include "description/attributes/KXAttributeValue.h"
#include "engine/math/SGSize.h"

// A size (width, height), written as an array of two float32.
class KXAttributeSize : public KXAttributeValue<sg::SGSize> {
    KX_ATTRIBUTE_CLASS(KXAttributeSize)

public:
    KXAttributeSize(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXAttributeSize(const std::string& name, KXAttributeOwner* owner, const KXAttributeSize& source);

    // Stores a value that differs by SGSize::equals; notifies unless silent.
    void setValue(const sg::SGSize& value, bool silent);

    // "value" as "{%.2f,%.2f}"; reading replaces a differing value without notification.
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    sg::SGDictionary* dictionary() const override;
};
