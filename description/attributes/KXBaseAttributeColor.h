#pragma once

#include "description/attributes/KXAttributeValue.h"
#include "engine/base/SGTypes.h"

// A colour of four floats (r, g, b, a; 0 to 1 by convention, not clamped), written as an array of four
// float32. Answers as "KXAttribute"; KXAttributeColor is its leaf.
class KXBaseAttributeColor : public KXAttributeValue<sg::sgColor4F> {
public:
    KXBaseAttributeColor(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXBaseAttributeColor(const std::string& name, KXAttributeOwner* owner, const KXBaseAttributeColor& source);

    // Stores a colour with any component exactly different; notifies unless silent.
    void setValue(const sg::sgColor4F& value, bool silent);

    // "r", "g", "b", "a" as "%f" texts; a missing key reads 0.
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    sg::SGDictionary* dictionary() const override;
};
