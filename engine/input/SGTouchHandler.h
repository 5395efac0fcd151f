#pragma once

#include "engine/base/SGObject.h"

namespace sg {

class SGTouchDelegate;

// One registration of a touch delegate with the touch dispatcher. The delegate is retained
// through its SGObject side (a delegate that is no SGObject is only referenced).
class SGTouchHandler : public SGObject {
public:
    SGTouchHandler(SGTouchDelegate* delegate, int priority);
    // Releases the delegate.
    ~SGTouchHandler() override;

    SGTouchDelegate* getDelegate() const { return m_delegate; }
    // Retains the new delegate before releasing the old one.
    void setDelegate(SGTouchDelegate* delegate);

    // Lower values are served first.
    int getPriority() const { return m_priority; }
    void setPriority(int priority) { m_priority = priority; }

    int getEnabledSelectors() const { return m_enabledSelectors; }
    void setEnabledSelectors(int selectors) { m_enabledSelectors = selectors; }

private:
    SGTouchHandler(const SGTouchHandler&) = delete;
    SGTouchHandler& operator=(const SGTouchHandler&) = delete;

    SGTouchDelegate* m_delegate;
    int m_priority;
    int m_enabledSelectors;
};

} // namespace sg
