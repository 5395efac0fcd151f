#pragma once

#include <string>

#include "engine/base/SGObject.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/math/SGSize.h"

namespace sg {

// Text object: bytes in a standard string, no encoding assumed.
class SGString : public SGObject {
public:
    // Longest text createWithFormat produces.
    static constexpr size_t kMaxFormattedLength = 100 * 1024 - 1;

    SGString();
    explicit SGString(const char* text);
    explicit SGString(const std::string& text);
    // A new object with the same text.
    SGString(const SGString& other);
    // Copies the text only.
    SGString& operator=(const SGString& other);

    // New string, autoreleased.
    static SGString* create(const std::string& text);
    // printf-style; output beyond kMaxFormattedLength characters is cut. Autoreleased.
    static SGString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The text before the first NUL of the bytes; null for null bytes. Autoreleased.
    static SGString* createWithData(const unsigned char* bytes, unsigned long length);
    // The file's text as by createWithData; null when the file cannot be read. Autoreleased.
    static SGString* createWithContentsOfFile(const char* path);

    // New string (not autoreleased) with the same text.
    SGObject* copyWithZone(SGZone* zone) override;

    const char* getCString() const { return text.c_str(); }
    const std::string& getString() const { return text; }
    unsigned int length() const { return static_cast<unsigned int>(text.size()); }
    // Byte comparison: negative, zero or positive.
    int compare(const char* other) const;

    // True for a SGString with the same bytes.
    bool isEqual(const SGObject* other) const override;

    // All conversions give 0 (false) for an empty text.
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for "0" and "false" exactly; true for any other non-empty text.
    bool boolValue() const;

    // Numbers separated by any of "{,}"; missing numbers read as 0, an empty text gives the zero value.
    SGPoint pointValue() const;
    SGSize sizeValue() const;
    SGRect rectValue() const;

    void acceptVisitor(SGDataVisitor& visitor) override;

private:
    std::string text;
};

} // namespace sg
