#pragma once

#include "engine/base/SGObject.h"

namespace sg {

class SGKeypadDelegate;

// One registration of a keypad delegate; retains the delegate through its SGObject side, if it has one.
class SGKeypadHandler : public SGObject {
public:
    // A new handler with a count of 1 (not autoreleased); null for a null delegate.
    static SGKeypadHandler* createRetained(SGKeypadDelegate* delegate);
    ~SGKeypadHandler() override;

    SGKeypadDelegate* getDelegate() const { return m_delegate; }

private:
    explicit SGKeypadHandler(SGKeypadDelegate* delegate);

    SGKeypadDelegate* m_delegate;
};

} // namespace sg
