/*
 * Builds entries for both key kinds; retaining the value is left to the dictionary.
 */
#include "engine/base/SGDictElement.h"

#include <cstring>

namespace sg {

// The zeroed tag byte marks this as a string element for SGDictionary::addElement.
SGDictElement::SGDictElement(const std::string& key, SGObject* object)
    : stringKey(key), integerKey(0), value(object), integerKeyBytes{}, hh{} {}

SGDictElement::SGDictElement(int64_t key, SGObject* object)
    : integerKey(key), value(object), integerKeyBytes{}, hh{} {
    std::memcpy(integerKeyBytes, &integerKey, sizeof(integerKey));
    integerKeyBytes[sizeof(integerKey)] = 1;
}

} // namespace sg
