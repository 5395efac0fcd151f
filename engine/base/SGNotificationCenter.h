#pragma once

#include "engine/base/SGNotificationObserver.h"
#include "engine/base/SGObject.h"

namespace sg {

class SGArray;

// Process-wide registry of name-based observers, kept in registration order. Main thread only.
class SGNotificationCenter : public SGObject {
public:
    SGNotificationCenter();
    // Releases the observers.
    ~SGNotificationCenter() override;

    // The single centre, created on first use.
    static SGNotificationCenter* sharedNotificationCenter();
    // Releases the centre and forgets it; the next use creates a new one.
    static void purgeNotificationCenter();

    // Registers target under name unless the same target is already registered under that name
    // (whatever its selector and sender). The target is not retained.
    void addObserver(SGObject* target, SGNotificationSelector selector, const char* name, SGObject* object);
    // Removes the first observer of target under name; absent: nothing.
    void removeObserver(SGObject* target, const char* name);

    // Observers in registration order (owned by the centre).
    SGArray* getObservers() const { return observers; }
    int getScriptHandler() const { return scriptHandler; }

private:
    SGNotificationCenter(const SGNotificationCenter&) = delete;
    SGNotificationCenter& operator=(const SGNotificationCenter&) = delete;

    SGNotificationObserver* findObserver(SGObject* target, const char* name) const;

    SGArray* observers;
    int scriptHandler;
};

} // namespace sg
