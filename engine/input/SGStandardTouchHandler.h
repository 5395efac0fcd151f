#pragma once

#include "engine/input/SGTouchHandler.h"

namespace sg {

// Registration of a delegate that receives touches as sets, after the targeted handlers.
class SGStandardTouchHandler : public SGTouchHandler {
public:
    SGStandardTouchHandler(SGTouchDelegate* delegate, int priority);
};

} // namespace sg
