#pragma once

#include "engine/base/SGObject.h"

namespace kxtest {

// Counts its destructions into a caller-owned counter.
class Tracked : public sg::SGObject {
public:
    explicit Tracked(int* destroyed) : destroyed(destroyed) {}
    ~Tracked() override { ++*destroyed; }

private:
    int* destroyed;
};

}  // namespace kxtest
