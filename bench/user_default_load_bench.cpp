// The start's read of a progress store of 100,000 entries (about 2.9 MB: the sample's progress and
// numbered inventory, item-count and flag entries) from a file on disk: SGUserDefaultStore::load, the
// entries ready in memory ("load_ms"), of the file a save writes (BM_LoadStore) and of one of the
// first format, which a start after an update reads once (BM_LoadFirstFormatStore). The raw baseline
// in the same loop reads the same file into memory and runs one zlib crc32 over it, the least a
// checked read can do ("raw_ms"); "ratio" is load over raw. Times are the measuring thread's CPU time,
// the file in the page cache. BM_SalvageEveryEntryDamaged reads the same store, as a save writes it,
// with one changed byte in every entry, from memory ("salvage_ms"; "kept" entries of "entries").
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "bench/BenchFolder.h"
#include "bench/ThreadClock.h"
#include "engine/platform/SGUserDefaultStore.h"
#include "tests/support/UserDefaultsFormatOne.h"

namespace {

using sg::SGUserDefaultStore;

constexpr std::size_t kEntries = 100000;

SGUserDefaultStore::Entries progressEntries() {
    SGUserDefaultStore store("unused");
    store.setString("KXP_Character_0", "2:1");
    store.setInteger("KXP_Characters_count", 1);
    store.setString("KXP_LockStates", "World Lock:0;Arena:1");
    store.setString("KXP_Scores", "World1:321.5 321.5 0 0 0 0 0 77 0;<kxp_score_global>:321.5 369.5 0 0 0 0 0 86 0");
    store.setBool("KXP_muteEffectsSound", false);
    store.setString("PKX_Checkpoints", "World1:1200 0 0 0 0 -1");
    store.setString("QV_Version", "1");
    std::mt19937 random(7);
    for (std::size_t n = 0; store.entries().size() < kEntries; ++n) {
        const std::string number = std::to_string(n);
        store.setString("KXP_Inventory_" + number, std::to_string(random() % 100) + ":" + std::to_string(random() % 10));
        store.setInteger("KXP_Item_count_" + number, static_cast<std::int64_t>(random() % 100000));
        store.setBool("KXP_flag_" + number, random() % 2 == 1);
    }
    return store.entries();
}

// The store's file, written once per process into a temporary folder that goes away at exit: as a
// save writes it, or in the first format.
class BenchStore {
public:
    explicit BenchStore(bool firstFormat) {
        m_path = m_folder.path() + "/UserDefaults.store";
        SGUserDefaultStore store(m_path);
        for (const auto& [key, value] : progressEntries()) {
            switch (value.kind) {
            case SGUserDefaultStore::Kind::Bool:
                store.setBool(key, value.boolean);
                break;
            case SGUserDefaultStore::Kind::Integer:
                store.setInteger(key, value.integer);
                break;
            case SGUserDefaultStore::Kind::String:
                store.setString(key, value.text);
                break;
            }
        }
        if (!store.flush()) {
            std::exit(1);
        }
        if (firstFormat) {
            const std::string bytes = kxtest::serializeFormatOne(store.entries());
            std::FILE* file = std::fopen(m_path.c_str(), "wb");
            if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
                std::exit(1);
            }
        }
    }
    const std::string& path() const { return m_path; }

private:
    BenchFolder m_folder;
    std::string m_path;
};

// The raw baseline: the whole file into memory, then one crc32 over it.
std::uint32_t readAndSum(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::exit(1);
    }
    std::string bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

void loadStore(benchmark::State& state, const BenchStore& file) {
    using Clock = ThreadClock;
    Clock::duration loadTime{};
    Clock::duration rawTime{};
    std::uint32_t sums = 0;
    for (auto _ : state) {
        {
            SGUserDefaultStore store(file.path());
            const Clock::time_point t0 = Clock::now();
            const bool whole = store.load();
            loadTime += Clock::now() - t0;
            if (!whole || store.entries().size() != kEntries) {
                state.SkipWithError("the store did not read whole");
                break;
            }
        }
        const Clock::time_point t0 = Clock::now();
        sums += readAndSum(file.path());
        rawTime += Clock::now() - t0;
    }
    benchmark::DoNotOptimize(sums);
    const double count = static_cast<double>(state.iterations());
    const double loadSeconds = std::chrono::duration<double>(loadTime).count();
    const double rawSeconds = std::chrono::duration<double>(rawTime).count();
    state.counters["load_ms"] = loadSeconds * 1e3 / count;
    state.counters["raw_ms"] = rawSeconds * 1e3 / count;
    state.counters["ratio"] = rawSeconds > 0.0 ? loadSeconds / rawSeconds : 0.0;
}
void BM_LoadStore(benchmark::State& state) {
    static const BenchStore file(false);
    loadStore(state, file);
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_LoadFirstFormatStore(benchmark::State& state) {
    static const BenchStore file(true);
    loadStore(state, file);
}
BENCHMARK(BM_LoadFirstFormatStore)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The store's bytes as a save writes them with one byte of every entry changed, each at another
// kind of place in turn: the kind, a length digit, a check digit, the first line end, the key, the
// value, the last line end.
std::string everyEntryDamaged() {
    const SGUserDefaultStore::Entries entries = progressEntries();
    std::string bytes = SGUserDefaultStore::serialize(entries);
    std::size_t at = bytes.find('\n') + 1;
    std::size_t index = 0;
    for (const auto& entry : entries) {
        // No key or value here holds a line end.
        const std::string& key = entry.first;
        const std::size_t keyAt = bytes.find('\n', at) + 1;
        const std::size_t end = bytes.find('\n', keyAt + key.size()) + 1;
        const std::size_t places[] = {at, at + 2, keyAt - 5, keyAt - 1, keyAt + key.size() / 2, end - 2, end - 1};
        const std::size_t place = places[index++ % 7];
        bytes[place] = static_cast<char>(bytes[place] ^ (index % 2 == 0 ? 0x01 : 0x5a));
        at = end;
    }
    return bytes;
}

void BM_SalvageEveryEntryDamaged(benchmark::State& state) {
    static const std::string bytes = everyEntryDamaged();
    using Clock = ThreadClock;
    Clock::duration salvageTime{};
    std::size_t kept = 0;
    for (auto _ : state) {
        SGUserDefaultStore::Entries entries;
        const Clock::time_point t0 = Clock::now();
        kept = SGUserDefaultStore::salvage(bytes, entries);
        salvageTime += Clock::now() - t0;
    }
    state.counters["salvage_ms"] =
        std::chrono::duration<double>(salvageTime).count() * 1e3 / static_cast<double>(state.iterations());
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["entries"] = static_cast<double>(kEntries);
}
BENCHMARK(BM_SalvageEveryEntryDamaged)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
