#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "description/store/KXModelLoadPhase.h"

// The incremental loader's state, owned by the model store.
struct KXModelLoadState {
    // File mode: the class being read; archive mode: the entry to read next.
    std::string currentName = "KXModelGeneralSettings";
    // File mode: the index of the next file of the current class.
    std::uint64_t index = 0;
    // Classes exhausted (file mode) or entries read (archive mode) in the current phase.
    std::unordered_set<std::string> finishedNames;
    KXModelLoadPhase phase = KXModelLoadPhaseAttributes;
    // Set at start and by each phase change: the next archive step reads the settings entry and
    // restarts the walk from the first entry.
    bool restart = true;
    // Percent, 0 to 100; never goes back within one load.
    std::uint64_t progress = 0;
    // Archive mode: the number of entries the current phase reads (0 until counted).
    std::uint64_t phaseEntries = 0;
    // Set when a step failed; later steps do nothing until the store is cleared.
    bool failed = false;

    // Back to the initial state.
    void reset() { *this = KXModelLoadState(); }
};
