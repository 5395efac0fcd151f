#pragma once

#include <string>

#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace kxtest {

// A progress store loaded from bytes written to UserDefaults.store in a folder of its own (removed
// with the object), with what the load returned and the log it wrote.
class LoadedDamagedStore {
public:
    explicit LoadedDamagedStore(const std::string& bytes) : path(dir.write("UserDefaults.store", bytes)), store(path) {
        StdoutCapture out;
        whole = store.load();
        log = out.finish();
    }

    // The log line of a key read twice of which nothing tells which copy is real (key as the log
    // escapes it).
    std::string undecidedLine(const std::string& key) const {
        return "[SGUserDefaultStore] " + path + ": the key " + key +
               " is read twice and nothing tells which copy is real; neither is kept (both are in " +
               store.damagedCopyPath() + ")\n";
    }

    TempDir dir;
    const std::string path;
    sg::SGUserDefaultStore store;
    bool whole = false;
    std::string log;
};

} // namespace kxtest
