#pragma once

#include <cstdint>
#include <functional>

namespace sg {
class SGObject;
}

// One subscriber of an action code: the target (not retained; only compared, never dereferenced by
// the controller), the callback that receives the sender (may be null) and the filter id: 0 accepts
// every sender, any other value only a sender whose model has that id.
struct KXPInputSubscription {
    using Callback = std::function<void(sg::SGObject* sender)>;

    const void* target = nullptr;
    Callback callback;
    std::int32_t filterId = 0;
};
