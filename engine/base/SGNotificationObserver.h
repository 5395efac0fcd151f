#pragma once

#include <string>

#include "engine/base/SGObject.h"

namespace sg {

// Callback of a notification observer: a member function of the target's class taking the sender.
using SGNotificationSelector = void (SGObject::*)(SGObject*);

// One registration of the notification centre. Neither the target nor the sender is retained.
class SGNotificationObserver : public SGObject {
public:
    SGNotificationObserver(SGObject* target, SGNotificationSelector selector, const char* name, SGObject* object);

    virtual SGObject* getTarget() const;
    virtual SGNotificationSelector getSelector() const;
    virtual const char* getName() const;
    // The sender the observer is restricted to, or null for any sender.
    virtual SGObject* getObject() const;
    virtual int getHandler() const;
    virtual void setHandler(int value);

private:
    SGObject* target;
    SGNotificationSelector selector;
    // Private copy of the notification name.
    std::string name;
    SGObject* object;
    int handler;
};

} // namespace sg
