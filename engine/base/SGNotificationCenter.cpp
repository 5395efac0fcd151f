/*
 * Keeps a lazily created, shared list of observer registrations, looked up by target pointer and
 * name. Adding and removing both go through findObserver(), which scans from the front and returns
 * the first match. Selector and sender play no part in the lookup.
 */
#include "engine/base/SGNotificationCenter.h"

#include <cstring>

#include "engine/base/SGArray.h"

namespace sg {

namespace {
SGNotificationCenter* g_sharedNotificationCenter = nullptr;
} // namespace

SGNotificationCenter::SGNotificationCenter() : observers(new SGArray()), scriptHandler(0) {
    observers->initWithCapacity(3);
}

SGNotificationCenter::~SGNotificationCenter() {
    observers->release();
}

SGNotificationCenter* SGNotificationCenter::sharedNotificationCenter() {
    if (g_sharedNotificationCenter == nullptr) {
        g_sharedNotificationCenter = new SGNotificationCenter();
    }
    return g_sharedNotificationCenter;
}

void SGNotificationCenter::purgeNotificationCenter() {
    SGNotificationCenter* centre = g_sharedNotificationCenter;
    // Cleared before the release, so code that asks for the centre during its destruction does not
    // get the dying one.
    g_sharedNotificationCenter = nullptr;
    if (centre != nullptr) {
        centre->release();
    }
}

SGNotificationObserver* SGNotificationCenter::findObserver(SGObject* target, const char* name) const {
    // An observer stores a null name as empty text, so a null search name is mapped the same way
    // and strcmp never receives null.
    const char* wanted = name != nullptr ? name : "";
    for (unsigned int i = 0; i < observers->count(); ++i) {
        SGNotificationObserver* observer = static_cast<SGNotificationObserver*>(observers->objectAtIndex(i));
        if (observer->getTarget() == target && std::strcmp(observer->getName(), wanted) == 0) {
            return observer;
        }
    }
    return nullptr;
}

void SGNotificationCenter::addObserver(SGObject* target, SGNotificationSelector selector, const char* name,
                                       SGObject* object) {
    if (findObserver(target, name) != nullptr) {
        return;
    }
    SGNotificationObserver* observer = new SGNotificationObserver(target, selector, name, object);
    observers->addObject(observer);
    // Gives up the creation reference. The observer lives on only through the reference the array
    // took.
    observer->release();
}

void SGNotificationCenter::removeObserver(SGObject* target, const char* name) {
    SGNotificationObserver* observer = findObserver(target, name);
    if (observer != nullptr) {
        observers->removeObject(observer, true);
    }
}

} // namespace sg
