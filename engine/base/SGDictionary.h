#pragma once

#include <cstdint>
#include <string>

#include "engine/base/SGDictElement.h"
#include "engine/base/SGObject.h"

namespace sg {

class SGArray;
class SGString;

// Insertion-ordered hash table of retained objects keyed by whole strings or by 64-bit integers.
// The first insertion fixes the key kind; callers use one kind of key per dictionary.
class SGDictionary : public SGObject {
public:
    enum KeyKind { kKeyKindUndefined = 0, kKeyKindString = 1, kKeyKindInteger = 2 };

    SGDictionary();
    // Releases every value.
    ~SGDictionary() override;

    // New empty dictionary, autoreleased.
    static SGDictionary* create();
    // The property-list file (name resolved by the file utilities) as a dictionary, autoreleased; null
    // when the file cannot be read as one.
    static SGDictionary* createWithContentsOfFile(const char* path);
    // The same, not autoreleased: the caller owns the one reference.
    static SGDictionary* createWithContentsOfFileThreadSafe(const char* path);

    unsigned int count() const;
    int getKeyKind() const { return keyKind; }

    // The value or null (null too while the dictionary has no key kind).
    SGObject* objectForKey(const std::string& key) const;
    SGObject* objectForKey(int64_t key) const;
    // The value when it is a SGString, else a new autoreleased empty SGString; never null.
    SGString* valueForKey(const std::string& key) const;

    // Retains the object (must not be null). Replacing a different object moves the key to the end;
    // setting the held object again changes nothing.
    void setObject(SGObject* object, const std::string& key);
    void setObject(SGObject* object, int64_t key);

    // Remove and release; absent: nothing.
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(int64_t key);
    void removeObjectForElement(SGDictElement* element);
    void removeAllObjects();

    // New autoreleased array of SGString (string keys) or SGInteger (low 32 bits of integer keys)
    // in insertion order; null when empty.
    SGArray* allKeys() const;

    // First element in insertion order, or null; continue with SGDictElement::nextElement.
    SGDictElement* firstElement() const { return elements; }

    // New dictionary (not autoreleased) of copies of the values, in the same order; values that
    // cannot be copied are left out.
    SGObject* copyWithZone(SGZone* zone) override;

    void acceptVisitor(SGDataVisitor& visitor) override;

private:
    SGDictionary(const SGDictionary&) = delete;
    SGDictionary& operator=(const SGDictionary&) = delete;

    SGDictElement* findString(const std::string& key) const;
    SGDictElement* findInteger(int64_t key) const;
    void addElement(SGDictElement* element);
    void deleteElement(SGDictElement* element);
    // Adds replacement, first taking existing out when there is one; the old value lives until
    // the replacement is in.
    void replaceElement(SGDictElement* existing, SGDictElement* replacement);

    // Head of the uthash table; null when empty.
    SGDictElement* elements;
    int keyKind;
};

} // namespace sg
