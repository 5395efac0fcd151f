/*
 * Keeps elements in a uthash table whose links also give the insertion order used for walking,
 * listing keys and copying. Lookups hash a string with its NUL, or nine tagged bytes for an
 * integer, and must build exactly the bytes that addElement registered. The dictionary owns each
 * element and one reference to its value, taken in addElement and given up in deleteElement.
 */
#include "engine/base/SGDictionary.h"

#include <cstring>

#include "engine/base/SGArray.h"
#include "engine/base/SGDataVisitor.h"
#include "engine/base/SGInteger.h"
#include "engine/base/SGString.h"
#include "engine/platform/SGFileUtils.h"

namespace sg {

namespace {

// Hashed bytes of an integer key: the 8 key bytes and the tag that keeps them apart from string keys.
void integerKeyBytes(int64_t key, unsigned char (&bytes)[9]) {
    // Must match the layout built by the SGDictElement integer constructor, or lookups would miss
    // stored keys.
    std::memcpy(bytes, &key, sizeof(key));
    bytes[sizeof(key)] = 1;
}

} // namespace

SGDictionary::SGDictionary() : elements(nullptr), keyKind(kKeyKindUndefined) {}

SGDictionary::~SGDictionary() {
    removeAllObjects();
}

SGDictionary* SGDictionary::create() {
    SGDictionary* dictionary = new SGDictionary();
    dictionary->autorelease();
    return dictionary;
}

SGDictionary* SGDictionary::createWithContentsOfFile(const char* path) {
    SGDictionary* dict = createWithContentsOfFileThreadSafe(path);
    if (dict) {
        // The loader returns an owned reference, which is passed to autorelease here.
        dict->autorelease();
    }
    return dict;
}

SGDictionary* SGDictionary::createWithContentsOfFileThreadSafe(const char* path) {
    if (!path) {
        return nullptr;
    }
    return SGFileUtils::sharedFileUtils()->createSGDictionaryWithContentsOfFile(path);
}

unsigned int SGDictionary::count() const {
    SGDictElement* head = elements;
    return head == nullptr ? 0u : HASH_COUNT(head);
}

SGDictElement* SGDictionary::findString(const std::string& key) const {
    SGDictElement* head = elements;
    SGDictElement* found = nullptr;
    // The terminating NUL is part of the hashed bytes.
    HASH_FIND(hh, head, key.c_str(), static_cast<unsigned>(key.size() + 1), found);
    return found;
}

SGDictElement* SGDictionary::findInteger(int64_t key) const {
    unsigned char bytes[9];
    integerKeyBytes(key, bytes);
    SGDictElement* head = elements;
    SGDictElement* found = nullptr;
    HASH_FIND(hh, head, bytes, static_cast<unsigned>(sizeof(bytes)), found);
    return found;
}

void SGDictionary::addElement(SGDictElement* element) {
    element->value->retain();
    // The tag byte is 1 for integer elements and 0 for string ones. uthash stores a pointer to the
    // key, not a copy, so the key bytes must live inside the element and stay unchanged while it
    // is in the table.
    if (element->integerKeyBytes[8] != 0) {
        HASH_ADD_KEYPTR(hh, elements, element->integerKeyBytes, static_cast<unsigned>(sizeof(element->integerKeyBytes)),
                        element);
    } else {
        HASH_ADD_KEYPTR(hh, elements, element->stringKey.c_str(),
                        static_cast<unsigned>(element->stringKey.size() + 1), element);
    }
}

void SGDictionary::deleteElement(SGDictElement* element) {
    // Unlinking comes first because the table still points into the element. The value is released
    // last, so its destructor sees a table without this entry.
    HASH_DEL(elements, element);
    SGObject* value = element->value;
    delete element;
    value->release();
}

void SGDictionary::replaceElement(SGDictElement* existing, SGDictElement* replacement) {
    if (existing == nullptr) {
        addElement(replacement);
        return;
    }
    SGObject* old = existing->value;
    // The old value may hold the only reference to the new object, so it is kept alive until
    // addElement has retained the new one. Replacing a in a, b, c leaves the order b, c, a.
    old->retain();
    deleteElement(existing);
    addElement(replacement);
    old->release();
}

SGObject* SGDictionary::objectForKey(const std::string& key) const {
    if (keyKind == kKeyKindUndefined) {
        return nullptr;
    }
    SGDictElement* element = findString(key);
    return element != nullptr ? element->value : nullptr;
}

SGObject* SGDictionary::objectForKey(int64_t key) const {
    if (keyKind == kKeyKindUndefined) {
        return nullptr;
    }
    SGDictElement* element = findInteger(key);
    return element != nullptr ? element->value : nullptr;
}

SGString* SGDictionary::valueForKey(const std::string& key) const {
    // The cast gives null for a missing key and for a value of another class, so both return an
    // empty string, which is not stored in the dictionary.
    SGString* text = dynamic_cast<SGString*>(objectForKey(key));
    if (text == nullptr) {
        text = SGString::create(std::string());
    }
    return text;
}

void SGDictionary::setObject(SGObject* object, const std::string& key) {
    if (keyKind == kKeyKindUndefined) {
        keyKind = kKeyKindString;
    }
    SGDictElement* existing = findString(key);
    if (existing != nullptr && existing->value == object) {
        return;
    }
    // The new element copies the key before the existing one is deleted, so key may refer to the
    // existing element's own string.
    replaceElement(existing, new SGDictElement(key, object));
}

void SGDictionary::setObject(SGObject* object, int64_t key) {
    if (keyKind == kKeyKindUndefined) {
        keyKind = kKeyKindInteger;
    }
    SGDictElement* existing = findInteger(key);
    if (existing != nullptr && existing->value == object) {
        return;
    }
    replaceElement(existing, new SGDictElement(key, object));
}

void SGDictionary::removeObjectForKey(const std::string& key) {
    if (keyKind == kKeyKindUndefined) {
        return;
    }
    SGDictElement* element = findString(key);
    if (element != nullptr) {
        deleteElement(element);
    }
}

void SGDictionary::removeObjectForKey(int64_t key) {
    if (keyKind == kKeyKindUndefined) {
        return;
    }
    SGDictElement* element = findInteger(key);
    if (element != nullptr) {
        deleteElement(element);
    }
}

void SGDictionary::removeObjectForElement(SGDictElement* element) {
    if (element != nullptr) {
        deleteElement(element);
    }
}

void SGDictionary::removeAllObjects() {
    // HASH_DEL moves the head to the next element and sets it to null after the last, which ends
    // the loop. The key kind stays set.
    while (elements != nullptr) {
        deleteElement(elements);
    }
}

SGArray* SGDictionary::allKeys() const {
    unsigned int total = count();
    if (total == 0) {
        return nullptr;
    }
    SGArray* keys = SGArray::createWithCapacity(total);
    for (SGDictElement* element = elements; element != nullptr; element = element->nextElement()) {
        SGObject* key = nullptr;
        if (keyKind == kKeyKindString) {
            key = new SGString(element->stringKey);
        } else {
            key = new SGInteger(static_cast<int>(element->integerKey));
        }
        keys->addObject(key);
        // The array has its own reference, so this drops the one from new.
        key->release();
    }
    return keys;
}

SGObject* SGDictionary::copyWithZone(SGZone*) {
    SGDictionary* dictionary = new SGDictionary();
    for (SGDictElement* element = elements; element != nullptr; element = element->nextElement()) {
        // The copy is owned here; setObject retains it, and the release below leaves the new
        // dictionary as holder.
        SGObject* value = element->value->copy();
        if (value == nullptr) {
            continue;
        }
        if (keyKind == kKeyKindInteger) {
            dictionary->setObject(value, element->integerKey);
        } else {
            dictionary->setObject(value, element->stringKey);
        }
        value->release();
    }
    // Set explicitly because an empty source, or one whose values all failed to copy, inserts
    // nothing that would fix the kind.
    dictionary->keyKind = keyKind;
    return dictionary;
}

void SGDictionary::acceptVisitor(SGDataVisitor& visitor) {
    visitor.visit(this);
}

} // namespace sg
