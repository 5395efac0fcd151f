/*
 * Wraps a std::string as an engine object, with autoreleasing factories and conversions to numbers
 * and geometry. File contents pass through createWithData(), which copies the bytes up to the
 * first zero. Points, sizes and rectangles share parseBracedNumbers(), which fills an array preset
 * to 0, so missing numbers read as 0.
 */
#include "engine/base/SGString.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/base/SGDataVisitor.h"
#include "engine/platform/SGFileUtils.h"

namespace sg {

namespace {

bool isBraceSeparator(char c) {
    return c == '{' || c == ',' || c == '}';
}

// True for a piece of blanks only.
bool isBlank(const std::string& piece) {
    for (char c : piece) {
        // isspace needs a value in the unsigned char range, and a plain char from non-ASCII text
        // can be negative.
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

// Converts up to count numbers of the text, split at every run of '{', ',' and '}'; missing numbers
// stay 0. A piece of blanks where a number stands (after the start, '{' or ',' and before ',', '}'
// or the end) is an empty number and reads 0; any other piece of blanks, such as the one between
// "}, {" in "{{0, 0}, {1, 1}}" or before the first '{', is no number.
void parseBracedNumbers(const std::string& text, float* values, int count) {
    // The text ends at its first NUL byte.
    const std::size_t size = std::strlen(text.c_str());
    std::size_t at = 0;
    // The index advances only when a number is stored, so a skipped blank piece uses up no slot.
    for (int i = 0; i < count && at < size;) {
        while (at < size && isBraceSeparator(text[at])) {
            ++at;
        }
        if (at == size) {
            break;
        }
        // A NUL character stands for the start of the text here, and for its end in after.
        const char before = at > 0 ? text[at - 1] : '\0';
        std::size_t end = at;
        while (end < size && !isBraceSeparator(text[end])) {
            ++end;
        }
        const char after = end < size ? text[end] : '\0';
        const std::string piece = text.substr(at, end - at);
        at = end;
        // In "{{0, 0}, {1, 2}}" the blank before the second inner '{' follows ',' but precedes
        // '{', so it is skipped and the values are 0, 0, 1, 2. In "{ ,5}" the blank lies between
        // '{' and ',', so it counts and gives 0, 5.
        const bool numberPlace = before != '}' && after != '{';
        if (!isBlank(piece) || numberPlace) {
            // strtof skips leading blanks and stops at the first character it cannot use: " 12px"
            // gives 12 and "abc" gives 0.
            values[i++] = std::strtof(piece.c_str(), nullptr);
        }
    }
}

} // namespace

SGString::SGString() = default;

SGString::SGString(const char* value) : text(value != nullptr ? value : "") {}

SGString::SGString(const std::string& value) : text(value) {}

SGString::SGString(const SGString& other) : SGObject(other), text(other.text) {}

SGString& SGString::operator=(const SGString& other) {
    // Only the text is assigned; this object keeps its own id, reference count and pool entries.
    text = other.text;
    return *this;
}

SGString* SGString::create(const std::string& value) {
    SGString* string = new SGString(value);
    string->autorelease();
    return string;
}

SGString* SGString::createWithFormat(const char* format, ...) {
    SGString* string = new SGString();
    // A failed allocation gives null here instead of an exception, and the caller then receives an
    // empty string.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kMaxFormattedLength + 1]);
    if (buffer) {
        va_list args;
        va_start(args, format);
        int written = std::vsnprintf(buffer.get(), kMaxFormattedLength + 1, format, args);
        va_end(args);
        if (written > 0) {
            // For output that was cut, written holds the full uncut length, so the text is taken
            // up to the terminator instead.
            string->text.assign(buffer.get());
        }
    }
    string->autorelease();
    return string;
}

SGString* SGString::createWithData(const unsigned char* bytes, unsigned long length) {
    if (bytes == nullptr) {
        return nullptr;
    }
    // The bytes 'a', 'b', 0, 'c' with length 4 have their zero at offset 2 and give "ab"; without
    // a zero, all length bytes are taken.
    const void* end = std::memchr(bytes, 0, length);
    unsigned long textLength =
        end != nullptr ? static_cast<unsigned long>(static_cast<const unsigned char*>(end) - bytes) : length;
    SGString* string = new SGString(std::string(reinterpret_cast<const char*>(bytes), textLength));
    string->autorelease();
    return string;
}

SGString* SGString::createWithContentsOfFile(const char* path) {
    std::size_t size = 0;
    unsigned char* data = SGFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
    // The bytes are copied, so the buffer can be freed right after. Null data gives a null string,
    // and delete[] accepts null.
    SGString* string = createWithData(data, static_cast<unsigned long>(size));
    delete[] data;
    return string;
}

SGObject* SGString::copyWithZone(SGZone*) {
    return new SGString(text);
}

// Byte order as in strcmp: negative, zero or positive. A null argument compares as empty text.
int SGString::compare(const char* other) const {
    return std::strcmp(text.c_str(), other != nullptr ? other : "");
}

bool SGString::isEqual(const SGObject* other) const {
    // The cast gives null both for a null argument and for an object of another class, so either
    // one compares unequal.
    const SGString* string = dynamic_cast<const SGString*>(other);
    return string != nullptr && string->text == text;
}

int SGString::intValue() const {
    return text.empty() ? 0 : std::atoi(text.c_str());
}

unsigned int SGString::uintValue() const {
    // Parsed as a signed int and then converted, so "-1" gives 4294967295 with a 32-bit int.
    return text.empty() ? 0u : static_cast<unsigned int>(std::atoi(text.c_str()));
}

float SGString::floatValue() const {
    return text.empty() ? 0.0f : std::strtof(text.c_str(), nullptr);
}

double SGString::doubleValue() const {
    return text.empty() ? 0.0 : std::atof(text.c_str());
}

bool SGString::boolValue() const {
    if (text.empty()) {
        return false;
    }
    // The match is exact and case-sensitive: "False", "0.0" and "no" all read as true.
    return text != "0" && text != "false";
}

SGPoint SGString::pointValue() const {
    float values[2] = {0.0f, 0.0f};
    if (!text.empty()) {
        parseBracedNumbers(text, values, 2);
    }
    return SGPoint(values[0], values[1]);
}

SGSize SGString::sizeValue() const {
    float values[2] = {0.0f, 0.0f};
    if (!text.empty()) {
        parseBracedNumbers(text, values, 2);
    }
    return SGSize(values[0], values[1]);
}

SGRect SGString::rectValue() const {
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!text.empty()) {
        // Numbers are taken in text order whatever the nesting: "{{1, 2}, {3, 4}}" and "1,2,3,4"
        // both give 1, 2, 3, 4.
        parseBracedNumbers(text, values, 4);
    }
    return SGRect(values[0], values[1], values[2], values[3]);
}

void SGString::acceptVisitor(SGDataVisitor& visitor) {
    visitor.visit(this);
}

} // namespace sg
