/*
 * Keeps the interface orientation in one process-wide variable without a lock, so reads and writes
 * must share a thread.
 */
#include "engine/platform/SGInterfaceOrientation.h"

namespace sg {

namespace {
SGInterfaceOrientation g_orientation = SGInterfaceOrientation::Portrait;
} // namespace

SGInterfaceOrientation currentInterfaceOrientation() {
    return g_orientation;
}

void setCurrentInterfaceOrientation(SGInterfaceOrientation orientation) {
    g_orientation = orientation;
}

} // namespace sg
