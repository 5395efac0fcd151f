#pragma once

#include <functional>

// A callback run after the lock states are replaced; owner (not retained) only finds its entries again.
struct KXLockStateListener {
    const void* owner = nullptr;
    std::function<void()> callback;
};
