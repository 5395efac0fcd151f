#pragma once

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <type_traits>

#include "description/attributes/KXAttributeOwner.h"
#include "description/attributes/KXBaseAttribute.h"

// Small helpers shared by the model classes.

// ---------------------------------------------------------------------------------------------
// Getters of members that a copy may have left empty (it found no attribute of that name and exact
// class in the source): they answer the class default instead of dereferencing null.

// A copy of the attribute's value (numbers, flags, colours), or the fallback.
template <class A, class V>
auto kxValueOr(const A* attribute, V fallback) -> std::decay_t<decltype(attribute->value())>
{
    using Value = std::decay_t<decltype(attribute->value())>;
    return attribute != nullptr ? attribute->value() : static_cast<Value>(fallback);
}

// The attribute's value by reference (points, texts), or the fallback, which must outlive the call.
template <class A, class V>
const V& kxReferenceOr(const A* attribute, const V& fallback)
{
    return attribute != nullptr ? attribute->value() : fallback;
}

// The text of a text attribute, or an empty text.
template <class A>
const std::string& kxTextOf(const A* attribute)
{
    static const std::string empty;
    return kxReferenceOr(attribute, empty);
}

// The model a reference attribute shows; empty when unset or when the member is empty.
template <class A>
auto kxModelOf(const A* attribute) -> std::decay_t<decltype(attribute->value())>
{
    using Target = std::decay_t<decltype(attribute->value())>;
    return attribute != nullptr ? attribute->value() : Target();
}

// ---------------------------------------------------------------------------------------------
// Numbers kept as text

// The text's leading decimal integer as the C function atoi reads it (blanks, a sign, the digits up
// to the first other character; 0 without digits), saturated at the int limits on overflow.
inline int kxIntFromText(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// A model id written as decimal text, read through a string stream: the leading number (after
// blanks, a sign allowed, a negative one wrapping) as an unsigned 32-bit number; 0 when the text does
// not begin with a number or the number does not fit.
inline std::uint32_t kxIdFromText(const std::string& text)
{
    std::istringstream stream(text);
    std::uint32_t id = 0;
    if (!(stream >> id)) {
        return 0;
    }
    return id;
}

// A model id kept as decimal text in a choice: as kxIdFromText, but the first character after the
// blanks must be a digit (no sign); 0 otherwise.
inline std::uint32_t kxDecimalId(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    if (i == text.size() || std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
        return 0;
    }
    return kxIdFromText(text);
}

// ---------------------------------------------------------------------------------------------
// Attribute lists

// A table step that moves a new attribute to the position right after the owner's attribute of that
// name (appended when there is none), as if it had been created without owner and inserted there.
inline auto kxInsertAfter(const std::string& name)
{
    return [name](KXBaseAttribute& attribute) {
        KXAttributeOwner* owner = attribute.owner();
        if (owner == nullptr) {
            return;
        }
        owner->removeAttribute(&attribute);
        int index = -1;
        const auto& list = owner->attributeList();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i]->name() == name) {
                index = static_cast<int>(i) + 1;
                break;
            }
        }
        owner->addAttribute(&attribute, index);
    };
}

// Re-binds a member to the owner's first attribute of that name when its class is exactly A; else null.
template <class A>
void kxRebindAs(const KXAttributeOwner& owner, A*& member, const std::string& name)
{
    member = nullptr;
    for (KXBaseAttribute* attribute : owner.attributeList()) {
        if (attribute->name() == name) {
            if (attribute->typeId() == A::staticType()) {
                member = static_cast<A*>(attribute);
            }
            return;
        }
    }
}
