#pragma once

// The phase of the incremental load.
enum KXModelLoadPhase : int {
    KXModelLoadPhaseAttributes = 0,  // every ".attributes." entry
    KXModelLoadPhaseConnections = 1, // every ".connections." entry
    KXModelLoadPhaseDone = 2,
};
