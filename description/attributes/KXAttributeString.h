#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "description/attributes/KXAttributeValue.h"

// A text (bytes, no encoding assumed) with a maximum length that only the setter applies; a negative
// maximum never cuts. Reading stores the text whole and silently.
class KXAttributeString : public KXAttributeValue<std::string> {
    KX_ATTRIBUTE_CLASS(KXAttributeString)

public:
    KXAttributeString(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    // The base copy, then the source's text and maximum length.
    KXAttributeString(const std::string& name, KXAttributeOwner* owner, const KXAttributeString& source);

    std::int32_t maximumLength() const { return m_maximumLength; }
    void setMaximumLength(std::int32_t length) { m_maximumLength = length; }

    // Cuts the text to maximumLength bytes, then stores it and (unless silent) notifies when it differs.
    void setValue(const std::string& value, bool silent);

    // "value" as text; a non-empty text goes through setValue (silent), so the cut applies.
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    sg::SGDictionary* dictionary() const override;

private:
    std::int32_t m_maximumLength = INT_MAX;
};
