#pragma once

#include <string>
#include <unordered_map>

#include "player/progress/KXPCheckpoint.h"

// The process-wide table of checkpoints by scene name, stored as one text under "PKX_Checkpoints" by
// the settings controller's save: records "name:x y offsetX offsetY placement section" joined by
// ';', numbers in the C locale with up to 8 significant digits; a name holding ':' or ';' is escaped
// as KXPStoredRecord writes it. A checkpoint holding a figure that is not finite is never written,
// and one read with such a figure keeps the defaults (no checkpoint). Reading replaces the table and
// invalidates record pointers. Main thread only.
class KXPCheckpointStore {
public:
    using Map = std::unordered_map<std::string, KXPCheckpoint>;

    // The record of the current scene, made with the defaults when absent; null while the current
    // scene name is empty.
    static KXPCheckpoint* current();
    // The record of the name, made with the defaults when absent.
    static KXPCheckpoint& entry(const std::string& name);
    static const Map& entries();
    static void clear();

    static std::string serialize();
    // Replaces the table by the text's records: empty records and records without a name are
    // skipped, values not given (or not numbers) keep their defaults, the first record of a name wins.
    static void deserialize(const std::string& text);

private:
    static Map& map();
};
