#pragma once

#include <cstdint>
#include <string>

#include <uthash.h>

namespace sg {

class SGObject;
class SGDictionary;

// One key/value entry of a SGDictionary. The string key is kept whole, whatever its length.
class SGDictElement {
public:
    const std::string& getStrKey() const { return stringKey; }
    int64_t getIntKey() const { return integerKey; }
    SGObject* getObject() const { return value; }
    // The next element in insertion order, or null.
    SGDictElement* nextElement() const { return static_cast<SGDictElement*>(hh.next); }

private:
    friend class SGDictionary;

    SGDictElement(const std::string& key, SGObject* object);
    SGDictElement(int64_t key, SGObject* object);
    SGDictElement(const SGDictElement&) = delete;
    SGDictElement& operator=(const SGDictElement&) = delete;

    std::string stringKey;
    // 0 for string elements.
    int64_t integerKey;
    // Retained by the dictionary.
    SGObject* value;
    // Hashed key bytes of integer elements: the 8 key bytes then a tag byte, so that no integer key
    // matches a string key (whose hashed bytes end with its terminating NUL).
    unsigned char integerKeyBytes[9];

public:
    UT_hash_handle hh;
};

} // namespace sg
