#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/store/SGUserDefaultStore.h"
#include "tests/app/PlayerRun.h"
#include "tests/support/TempDir.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace kxtest {

// The best distance of a scene in the stored scores ("name:best total flag ...;..."); empty when absent.
inline std::string storedBestDistance(const std::string& scores, const std::string& scene) {
    const std::string head = scene + ":";
    std::size_t at = scores.rfind(head, 0) == 0 ? 0 : scores.find(";" + head);
    if (at == std::string::npos) {
        return std::string();
    }
    at = scores.find(':', at) + 1;
    return scores.substr(at, scores.find(' ', at) - at);
}

// The sample game as the build writes it.
inline std::string sampleGameFolder() {
    return std::string(KX_GAMES_DIR) + "/sample";
}

// Runs of the real player on the written sample game: skipped when the build wrote none. The
// player's progress and shares go below the test's own folder; the runs inherit the environment.
template <class Base = ::testing::Test>
class SamplePlayerTestOf : public Base {
protected:
    void SetUp() override {
        if (readWholeFile(sampleGameFolder() + "/data/data.pkg").empty()) {
            GTEST_SKIP() << "the sample game is not written under " << sampleGameFolder();
        }
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("share").c_str(), 1);
    }

    // The progress the runs stored so far.
    static sg::SGUserDefaultStore progress() {
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.load();
        return store;
    }

    // One stored value as text; "(absent)" when there is none.
    static std::string text(const sg::SGUserDefaultStore& store, const std::string& key) {
        std::string value;
        return store.stringValue(key, value) ? value : std::string("(absent)");
    }

    static std::string stored(const std::string& key) { return text(progress(), key); }

    TempDir dir;
};

using SamplePlayerTest = SamplePlayerTestOf<>;

} // namespace kxtest
