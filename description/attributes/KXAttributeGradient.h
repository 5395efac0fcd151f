#pragma once

#include <string>
#include <unordered_map>

#include "description/attributes/KXAttribute.h"
#include "engine/base/SGTypes.h"

// A colour gradient: colours at positions from 0 to 1, one per distinct position (exact float key),
// in no defined order. The flag is the owner's (copied, never serialised, not read here).
class KXAttributeGradient : public KXAttribute {
    KX_ATTRIBUTE_CLASS(KXAttributeGradient)

public:
    using Colors = std::unordered_map<float, sg::sgColor4F>;

    KXAttributeGradient(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXAttributeGradient(const std::string& name, KXAttributeOwner* owner, const KXAttributeGradient& source);

    const Colors& colors() const { return m_colors; }
    bool flag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; }
    // Inserts or replaces the colour at the position; notifies unless silent.
    void setColor(const sg::sgColor4F& color, bool silent, float position);

    // The base's keys, then "pos", "color" and "gradients".
    void registerKeys() override;
    // "gradients": one {"pos", "color"} map per entry; nothing when there are no colours.
    void pack(KXMessagePackMap& map) override;
    // Adds the colours of "gradients" to the present ones (an element without "pos" is at 0); a type
    // error leaves the colours as they were.
    void unpack(const KXMessagePackMap& map) override;
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    sg::SGDictionary* dictionary() const override;

private:
    Colors m_colors;
    bool m_flag = false;
};
