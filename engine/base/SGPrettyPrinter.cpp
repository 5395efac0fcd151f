/*
 * Turns a tree of engine values into indented text by double dispatch: an element's
 * acceptVisitor() calls back the visit() overload for its class, which appends to result.
 * Containers raise the indent level, print each child with a separate printer, and restore the
 * level before the closing tag. The text accumulates across visits until clear() is called.
 */
#include "engine/base/SGPrettyPrinter.h"

#include <cstdarg>
#include <cstdio>

#include "engine/base/SGArray.h"
#include "engine/base/SGBool.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGDouble.h"
#include "engine/base/SGFloat.h"
#include "engine/base/SGInteger.h"
#include "engine/base/SGSet.h"
#include "engine/base/SGString.h"

namespace sg {

namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    int written = std::vsnprintf(buffer, sizeof(buffer), pattern, args);
    va_end(args);
    if (written < 0) {
        return std::string();
    }
    // vsnprintf returns the length without the terminator, so 511 characters fit the 512-byte
    // buffer and 512 do not. A text of 600 is formatted again into 601 bytes and then cut back to
    // 600.
    if (static_cast<size_t>(written) < sizeof(buffer)) {
        return std::string(buffer, static_cast<size_t>(written));
    }
    std::string text(static_cast<size_t>(written) + 1, '\0');
    // The first pass used up the list, so it has to be started again.
    va_start(args, pattern);
    std::vsnprintf(&text[0], text.size(), pattern, args);
    va_end(args);
    text.resize(static_cast<size_t>(written));
    return text;
}

} // namespace

SGPrettyPrinter::SGPrettyPrinter(int level) : indentLevel(0) {
    setIndentLevel(level);
}

void SGPrettyPrinter::setIndentLevel(int level) {
    indentLevel = level;
    // indentText must change together with indentLevel. The check keeps a negative level from
    // turning into a huge unsigned count.
    indentText.assign(level > 0 ? static_cast<size_t>(level) : 0u, '\t');
}

// A fresh printer starts at the current level with empty text, so a nested container indents from
// its parent's level and its output stays apart from the result being built here. The element must
// not be null.
std::string SGPrettyPrinter::printElement(SGObject* element) const {
    SGPrettyPrinter printer(indentLevel);
    element->acceptVisitor(printer);
    return printer.getResult();
}

void SGPrettyPrinter::clear() {
    result.clear();
}

std::string SGPrettyPrinter::getResult() {
    return result;
}

void SGPrettyPrinter::visitObject(const SGObject* object) {
    result += format("%p", static_cast<const void*>(object));
}

void SGPrettyPrinter::visit(const SGBool* value) {
    result += value->getValue() ? "true" : "false";
}

void SGPrettyPrinter::visit(const SGInteger* value) {
    result += format("%d", value->getValue());
}

void SGPrettyPrinter::visit(const SGFloat* value) {
    // %f prints six decimals, so 0.5 gives 0.500000.
    result += format("%f", static_cast<double>(value->getValue()));
}

void SGPrettyPrinter::visit(const SGDouble* value) {
    result += format("%lf", value->getValue());
}

void SGPrettyPrinter::visit(const SGString* value) {
    result += value->getString();
}

void SGPrettyPrinter::visit(const SGArray* value) {
    result += "\n" + indentText + "<array>\n";
    setIndentLevel(indentLevel + 1);
    for (unsigned int i = 0; i < value->count(); ++i) {
        SGObject* element = value->objectAtIndex(i);
        if (element == nullptr) {
            // printElement() dereferences its argument, so a null ends the listing and later
            // elements are left out.
            break;
        }
        if (i > 0) {
            result += "\n";
        }
        // The index is padded to two digits: 7 gives "07: ", while 123 stays "123: ".
        result += format("%s%02u: ", indentText.c_str(), i);
        result += printElement(element);
    }
    setIndentLevel(indentLevel - 1);
    result += "\n" + indentText + "</array>";
}

void SGPrettyPrinter::visit(const SGDictionary* value) {
    result += "\n" + indentText + "<dict>\n";
    setIndentLevel(indentLevel + 1);
    bool first = true;
    // Key text is printed for string keys only; with another key kind an entry shows just ": " and
    // its value.
    bool stringKeys = value->getKeyKind() == SGDictionary::kKeyKindString;
    for (SGDictElement* element = value->firstElement(); element != nullptr; element = element->nextElement()) {
        if (!first) {
            result += "\n";
        }
        first = false;
        result += indentText;
        if (stringKeys) {
            result += element->getStrKey();
        }
        result += ": ";
        result += printElement(element->getObject());
    }
    setIndentLevel(indentLevel - 1);
    result += "\n" + indentText + "</dict>";
}

void SGPrettyPrinter::visit(const SGSet* value) {
    result += "\n" + indentText + "<set>\n";
    setIndentLevel(indentLevel + 1);
    bool first = true;
    // Members come in pointer order, so the order of the entries can differ between runs.
    for (SGObject* member : *value) {
        if (member == nullptr) {
            break;
        }
        if (!first) {
            result += "\n";
        }
        first = false;
        result += indentText;
        result += printElement(member);
    }
    setIndentLevel(indentLevel - 1);
    // This closing tag ends with its own line break, so a set inside an array is followed by an
    // empty line before the next element.
    result += "\n" + indentText + "</set>\n";
}

} // namespace sg
