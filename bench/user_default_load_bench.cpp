// The start's read of a progress store of 100,000 entries (about 2.9 MB: the sample's progress and
// numbered inventory, item-count and flag entries) from a file on disk: SGUserDefaultStore::load, the
// entries ready in memory ("load_ms"), of the file a save writes (BM_LoadStore) and of one of the
// first format, which a start after an update reads once (BM_LoadFirstFormatStore). The raw baseline
// in the same loop reads the same file into memory and runs one zlib crc32 over it, the least a
// checked read can do ("raw_ms"); "ratio" is load over raw. Times are the measuring thread's CPU time,
// the file in the page cache. BM_SalvageEveryEntryDamaged reads the same store, as a save writes it,
// with one changed byte in every entry, from memory ("salvage_ms"; "kept" entries of "entries"), and
// BM_SalvageFirstFormatEveryEntryDamaged the same in the first format.
// Two damaged stores whose value holds lines that read as entries' first lines, each read from
// memory ("salvage_ms") beside one zlib crc32 over its bytes ("raw_ms"; "ratio" is salvage over raw)
// and beside the same bytes undamaged through the same call ("whole_ms"); the argument is the count of
// such lines, the store's size ("kb") growing with it:
// BM_SalvageMendOverEntryLines: the sample's progress entries (one per 3 lines) after a string value
// of lines "i 2 <n> 0000abcd", each <n> reaching the last entry's end, with one flipped bit in the
// value's last line: the value's entry is mended by its own check (about 0.9 MB at 30,000 lines).
// BM_SalvageStepOverEntryLines: a string value of lines "s 1 <n> 0badc0de" (<n> 100,000 at 3,200
// lines) beside a value of 101,000 line ends (both in proportion to the lines), each <n> reaching into
// the line ends, with two changed bytes in the first value: its entry is stepped over by its lengths
// and lost (about 165 KB at 3,200 lines).
// BM_SalvageEntriesBesideLinesIntoLineEnds: a string value of units, each the text of a small entry
// "P<n>" = n and a line "s 1 <n> 0badc0de" whose lengths end inside the next value, all line ends
// (half the store), with the value's first line changed from "s 1" to "x 7": its entry is lost, a
// search finds the first entry of its text, and the walk then stands on every such line in turn, each
// claiming a span of half the store; the argument is the count of units (about 0.5 MB at 6,000).
// BM_SalvageTextsRunningOnOverEntries: entries whose string values each end with the text of an entry
// "k" running on over the three entries after its own (its check holding over their bytes), with one
// changed byte in every fourth value before that text: each such entry is mended by its own check and
// every entry reads as written; the argument is the count of entries (about 2.3 MB at 40,000).
// BM_SalvageFirstFormatLinesToOneFarLineEnd: a first-format string whose value ends in a long line with
// no line end ("s 1 <n>\nk" + "s 1 0\nx\n" + 12 * K bytes of "Z"), then K lines "s 1 <N>\n" (N of 7
// digits), each claiming a value that ends at one far line end after 1,000,001 bytes of padding, and a
// damaged last line: every line reads whole and reaches that line end; the argument is K (2.9 MB at
// 80,000, 4.8 MB at 160,000, 8.7 MB at 320,000), "kept" the entries read, "ratio" salvage over raw.
// BM_SalvageFirstFormatEntryLines: a first-format store of K lines "s 1 4\n", each the first line of a
// whole entry (key "s", value " 1 4"), and a last line with a wrong count and checksum; the argument
// is K (1.5 MB at 250,000 to 12 MB at 2,000,000).
// BM_SalvageFirstFormatShortEntries: a first-format store of K entries of 12 bytes, "i 4 1\n", a key of
// 4 letters or digits, one digit and a line end, the keys distinct and in order, and a last line whose
// count is right and whose checksum is not: the likeliest reading (rules 3 to 6) takes every entry
// (3 MB at 250,000 to 12 MB at 1,000,000); the most entries per byte that a reading gives back.
// BM_SalvageFirstFormatShortEntriesDamaged: the same with the middle entry's kind byte changed, so
// that the likeliest reading reads every other entry, and the current format's salvage is tried after
// it.
// BM_SalvageFirstFormatShortEntriesReversed: the store of BM_SalvageFirstFormatShortEntries with its keys
// in the reverse order, put in key order by the reading.
// BM_SalvageFirstFormatSmallestEntries: a first-format store of K entries of 9 bytes, "s 2 0\n", a key of
// 2 bytes (any but a line end) and a line end, the keys in the reverse order, the last line right, and
// the first key byte of the middle entry changed: the costliest peak per file byte found by a search
// over entries of keys of 1 to 4 bytes, values of 0 to 2, each kind, both orders and every kind of one
// changed byte (see docs/progress-store.md, "What reading a damaged file costs"); K from 8,000 (72 KB)
// to 64,000 (576 KB), as 2-byte keys allow.
// BM_SalvageFirstFormatOffsetEntryLines: K lines "xs 1 5\n", each holding a whole entry that starts
// at its second byte and ends at the first byte of the line after the next, and a wrong last line: two
// places where an entry starts or ends per 7 bytes, the most there can be.
// BM_ReadFirstFormatKeyOrder: a first-format store of K entries of 10 bytes, "s 3 0\n", a 3-byte key
// and a line end, the keys distinct, in order ("shuffled" 0) or shuffled (1), read whole (3 MB at
// 300,000 to 24 MB at 2,400,000); BM_SalvageFirstFormatKeyOrder: the same with the checksum's last
// digit changed, read by rule 1 after the whole read fails at the checksum: what the keys' order
// costs, each size read in both orders.
// Every benchmark also reports the read's time per byte of the file ("ns_per_byte") and its peak
// memory per byte ("peak_bytes_per_file_byte"): the most live heap bytes, counted by this program's
// own operator new and delete, that the read adds to those before it, its result included; a load
// counts the file's bytes it reads into memory, a read from memory not the caller's bytes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <new>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "bench/BenchFolder.h"
#include "bench/ThreadClock.h"
#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/CountedHeap.h"
#include "tests/support/FirstFormatCostliestShapes.h"
#include "tests/support/UserDefaultsFormatOne.h"

namespace {

// Per iteration, the time per byte of the file; and the highest peak of live heap bytes per file byte
// (heapPeakOf) seen over the iterations.
void reportPerByte(benchmark::State& state, ThreadClock::duration measured, std::size_t peak, std::size_t fileBytes) {
    const double bytes = static_cast<double>(fileBytes);
    state.counters["ns_per_byte"] =
        std::chrono::duration<double, std::nano>(measured).count() / static_cast<double>(state.iterations()) / bytes;
    state.counters["peak_bytes_per_file_byte"] = static_cast<double>(peak) / bytes;
}

} // namespace

namespace {

using sg::SGUserDefaultStore;

constexpr std::size_t kEntries = 100000;

SGUserDefaultStore::Entries progressEntries(std::size_t count = kEntries) {
    SGUserDefaultStore store("unused");
    store.setString("KXP_Character_0", "2:1");
    store.setInteger("KXP_Characters_count", 1);
    store.setString("KXP_LockStates", "World Lock:0;Arena:1");
    store.setString("KXP_Scores", "World1:321.5 321.5 0 0 0 0 0 77 0;<kxp_score_global>:321.5 369.5 0 0 0 0 0 86 0");
    store.setBool("KXP_muteEffectsSound", false);
    store.setString("PKX_Checkpoints", "World1:1200 0 0 0 0 -1");
    store.setString("QV_Version", "1");
    std::mt19937 random(7);
    for (std::size_t n = 0; store.entries().size() < count; ++n) {
        const std::string number = std::to_string(n);
        // The second number is drawn first, whatever the compiler's order of operands.
        const std::string second = std::to_string(random() % 10);
        store.setString("KXP_Inventory_" + number, std::to_string(random() % 100) + ":" + second);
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

// One zlib crc32 over the bytes.
std::uint32_t sumOf(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Per iteration: the measured time as the named counter, the raw read's as raw_ms, and their ratio.
void reportAgainstRaw(benchmark::State& state, const char* name, ThreadClock::duration measured,
                      ThreadClock::duration raw) {
    const double count = static_cast<double>(state.iterations());
    const double seconds = std::chrono::duration<double>(measured).count();
    const double rawSeconds = std::chrono::duration<double>(raw).count();
    state.counters[name] = seconds * 1e3 / count;
    state.counters["raw_ms"] = rawSeconds * 1e3 / count;
    state.counters["ratio"] = rawSeconds > 0.0 ? seconds / rawSeconds : 0.0;
}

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
    return sumOf(bytes);
}

void loadStore(benchmark::State& state, const BenchStore& file) {
    using Clock = ThreadClock;
    Clock::duration loadTime{};
    Clock::duration rawTime{};
    std::uint32_t sums = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        {
            SGUserDefaultStore store(file.path());
            bool whole = false;
            peak = std::max(peak, heap::heapPeakOf([&] {
                                const Clock::time_point t0 = Clock::now();
                                whole = store.load();
                                loadTime += Clock::now() - t0;
                            }));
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
    reportAgainstRaw(state, "load_ms", loadTime, rawTime);
    reportPerByte(state, loadTime, peak, std::filesystem::file_size(file.path()));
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

// The store's bytes as write writes them (a save, or the first format) with one byte of every entry
// changed, each at another kind of place in turn: the kind, a length digit, a check digit (in the
// first format a digit of the key's length), the first line end, the key, the value, the last line end.
std::string everyEntryDamaged(std::string (*write)(const SGUserDefaultStore::Entries&)) {
    const SGUserDefaultStore::Entries entries = progressEntries();
    std::string bytes = write(entries);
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

void salvageEveryEntryDamaged(benchmark::State& state, const std::string& bytes) {
    using Clock = ThreadClock;
    Clock::duration salvageTime{};
    std::size_t kept = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        SGUserDefaultStore::Entries entries;
        peak = std::max(peak, heap::heapPeakOf([&] {
                            const Clock::time_point t0 = Clock::now();
                            kept = SGUserDefaultStore::salvage(bytes, entries);
                            salvageTime += Clock::now() - t0;
                        }));
    }
    reportPerByte(state, salvageTime, peak, bytes.size());
    state.counters["salvage_ms"] =
        std::chrono::duration<double>(salvageTime).count() * 1e3 / static_cast<double>(state.iterations());
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["entries"] = static_cast<double>(kEntries);
}
void BM_SalvageEveryEntryDamaged(benchmark::State& state) {
    static const std::string bytes = everyEntryDamaged(&SGUserDefaultStore::serialize);
    salvageEveryEntryDamaged(state, bytes);
}
BENCHMARK(BM_SalvageEveryEntryDamaged)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SalvageFirstFormatEveryEntryDamaged(benchmark::State& state) {
    static const std::string bytes = everyEntryDamaged(&kxtest::serializeFormatOne);
    salvageEveryEntryDamaged(state, bytes);
}
BENCHMARK(BM_SalvageFirstFormatEveryEntryDamaged)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A damaged store's bytes, the same store undamaged, and the entries the salvage must give: all of
// the store's but the one the damage loses (none when lost is empty).
struct DamagedStore {
    SGUserDefaultStore::Entries entries;
    std::string lost;
    // Entries read out of the lost value's text besides the store's own (their keys never written).
    std::size_t fromText = 0;
    std::string whole;
    std::string damaged;
};

bool sameValue(const SGUserDefaultStore::Value& a, const SGUserDefaultStore::Value& b) {
    return a.kind == b.kind && a.boolean == b.boolean && a.integer == b.integer && a.text == b.text;
}

bool readsAsItShould(const SGUserDefaultStore::Entries& read, const DamagedStore& store) {
    if (read.size() != store.entries.size() - (store.lost.empty() ? 0 : 1) + store.fromText) {
        return false;
    }
    for (const auto& [key, value] : store.entries) {
        const auto found = read.find(key);
        if (key == store.lost ? found != read.end() : (found == read.end() || !sameValue(found->second, value))) {
            return false;
        }
    }
    return true;
}

// Where the value of the entry whose key is key starts in a store's bytes (its first line, key and
// value written one after the other).
std::size_t valueStart(const std::string& bytes, const std::string& key, const std::string& value) {
    const std::size_t at = bytes.find(key + value.substr(0, 20));
    if (at == std::string::npos) {
        std::exit(1);
    }
    return at + key.size();
}

// Shape one: lines "i 2 <n> 0000abcd" whose lengths, with the 2-byte key, end each entry they would
// open at the last entry's end; the bit flipped in the last line's check text.
DamagedStore mendOverEntryLines(std::size_t lines) {
    const std::string key = "KXP_Achievements";
    DamagedStore store;
    store.entries = progressEntries(lines / 3);
    // The bytes from the value's end to the trailer, whatever the value holds.
    store.entries[key].text.clear();
    const std::string empty = SGUserDefaultStore::serialize(store.entries);
    const std::size_t tail = empty.rfind('\n', empty.size() - 2) + 1 - (empty.find(key + "\n") + key.size());
    // Built from the last line back: each <n> is the bytes after its line to the trailer, less the key
    // and the line end.
    std::vector<std::string> text;
    std::size_t after = tail;
    for (std::size_t n = 0; n < lines; ++n) {
        text.push_back("i 2 " + std::to_string(after - 3) + " 0000abcd\n");
        after += text.back().size();
    }
    std::string& value = store.entries[key].text;
    for (auto line = text.rbegin(); line != text.rend(); ++line) {
        value += *line;
    }
    store.whole = SGUserDefaultStore::serialize(store.entries);
    const std::size_t at = valueStart(store.whole, key, value);
    if (at + after != store.whole.rfind('\n', store.whole.size() - 2) + 1) {
        std::exit(1);
    }
    store.damaged = store.whole;
    char& bit = store.damaged[at + value.size() - 2];
    bit = static_cast<char>(bit ^ 0x01);
    return store;
}

// Shape two: lines "s 1 <n> 0badc0de" whose entries would end inside the next value, all line ends;
// the last hex digit of the first and the last line changed.
DamagedStore stepOverEntryLines(std::size_t lines) {
    const std::string key = "KXP_Notes";
    DamagedStore store;
    store.entries = progressEntries(7);
    std::string& value = store.entries[key].text;
    const std::string line = "s 1 " + std::to_string(lines * 125 / 4) + " 0badc0de\n";
    for (std::size_t n = 0; n < lines; ++n) {
        value += line;
    }
    store.entries[key + "_blank"].text.assign(lines * 505 / 16, '\n');
    store.lost = key;
    store.whole = SGUserDefaultStore::serialize(store.entries);
    const std::size_t at = valueStart(store.whole, key, value);
    store.damaged = store.whole;
    store.damaged[at + line.size() - 2] = 'f';
    store.damaged[at + value.size() - 2] = 'f';
    return store;
}

// Shape three: units of an entry's text and a line "s 1 <n> 0badc0de" reaching the middle of the next
// value, all line ends; the value's kind and key length changed.
DamagedStore entriesBesideLinesIntoLineEnds(std::size_t units) {
    const std::string key = "KXP_Notes";
    DamagedStore store;
    store.entries = progressEntries(7);
    const std::string blankKey = key + "_blank";
    const std::size_t blank = units * 42;
    // From the end of the value to the next value's first byte: a line end, that entry's first line
    // (at most 1 + 1 + 2 + 1 + 20 + 1 + 9 bytes) and its key; then half of that value.
    const std::size_t toMiddle = 1 + 35 + blankKey.size() + blank / 2;
    // Built from the last unit back: each line's <n> is the bytes after it to the middle, less the key
    // and the line end.
    std::vector<std::string> text;
    std::size_t after = 0;
    for (std::size_t n = 0; n < units; ++n) {
        const std::size_t number = units - 1 - n;
        const std::string line = "s 1 " + std::to_string(after + toMiddle - 2) + " 0badc0de\n";
        SGUserDefaultStore::Value small;
        small.kind = SGUserDefaultStore::Kind::Integer;
        small.integer = static_cast<std::int64_t>(number);
        const std::string entry = SGUserDefaultStore::serialize({{"P" + std::to_string(number), small}});
        text.push_back(entry.substr(17, entry.rfind("end ") - 17) + line);
        after += text.back().size();
    }
    std::string& value = store.entries[key].text;
    for (auto unit = text.rbegin(); unit != text.rend(); ++unit) {
        value += *unit;
    }
    store.entries[blankKey].text.assign(blank, '\n');
    store.lost = key;
    store.fromText = units;
    store.whole = SGUserDefaultStore::serialize(store.entries);
    const std::size_t at = valueStart(store.whole, key, value);
    const std::size_t line = store.whole.rfind('\n', at - key.size() - 2) + 1;
    if (store.whole.compare(line, 4, "s 9 ") != 0) {
        std::exit(1);
    }
    store.damaged = store.whole;
    store.damaged[line] = 'x';
    store.damaged[line + 2] = '7';
    return store;
}

// Shape four: values ending with the text of an entry running on over the next three entries; a byte
// of every fourth value changed before that text.
DamagedStore textsRunningOnOverEntries(std::size_t count) {
    DamagedStore store;
    std::vector<std::string> keys;
    for (std::size_t n = 0; n < count; ++n) {
        keys.push_back("KXP_Note_" + std::to_string(1000000 + n));
    }
    // Built from the last entry back: each text's body holds the entries after its own.
    std::vector<std::string> entries(count);
    for (std::size_t n = count; n-- > 0;) {
        std::string body = "k;r\n";
        for (std::size_t next = n + 1; next < count && next <= n + 3; ++next) {
            body += entries[next];
        }
        const std::string line = "s 1 " + std::to_string(body.size() - 2);
        char check[16];
        std::snprintf(check, sizeof check, " %08x\n",
                      static_cast<unsigned>(sg::userdefaults::entryCheck(line.data(), line.size(), body.data(), body.size())));
        SGUserDefaultStore::Value& value = store.entries[keys[n]];
        value.text = "names;" + line + check + "k;r";
        const std::string alone = SGUserDefaultStore::serialize({{keys[n], value}});
        entries[n] = alone.substr(17, alone.rfind("end ") - 17);
    }
    store.whole = SGUserDefaultStore::serialize(store.entries);
    store.damaged = store.whole;
    // The text of each entry is found inside the values before it too: its own place is counted.
    std::size_t at = store.whole.find('\n') + 1;
    for (std::size_t n = 0; n < count; ++n) {
        if (n % 4 == 0) {
            store.damaged[at + entries[n].find('\n') + 1 + keys[n].size() + 2] = 'M';
        }
        at += entries[n].size();
    }
    return store;
}

void salvageDamaged(benchmark::State& state, const DamagedStore& store) {
    using Clock = ThreadClock;
    Clock::duration salvageTime{};
    Clock::duration wholeTime{};
    Clock::duration rawTime{};
    std::size_t kept = 0;
    std::uint32_t sums = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        SGUserDefaultStore::Entries entries;
        peak = std::max(peak, heap::heapPeakOf([&] {
                            const Clock::time_point t0 = Clock::now();
                            kept = SGUserDefaultStore::salvage(store.damaged, entries);
                            salvageTime += Clock::now() - t0;
                        }));
        if (!readsAsItShould(entries, store)) {
            state.SkipWithError("the damaged store did not read as it should");
            break;
        }
        SGUserDefaultStore::Entries whole;
        Clock::time_point t0 = Clock::now();
        SGUserDefaultStore::salvage(store.whole, whole);
        wholeTime += Clock::now() - t0;
        t0 = Clock::now();
        sums += sumOf(store.whole);
        rawTime += Clock::now() - t0;
    }
    benchmark::DoNotOptimize(sums);
    reportAgainstRaw(state, "salvage_ms", salvageTime, rawTime);
    reportPerByte(state, salvageTime, peak, store.damaged.size());
    state.counters["whole_ms"] =
        std::chrono::duration<double>(wholeTime).count() * 1e3 / static_cast<double>(state.iterations());
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["entries"] = static_cast<double>(store.entries.size());
    state.counters["kb"] = static_cast<double>(store.damaged.size()) / 1024.0;
}

// The store of a shape at a size, built once per process.
const DamagedStore& builtStore(DamagedStore (*build)(std::size_t), std::size_t lines) {
    static std::map<std::pair<DamagedStore (*)(std::size_t), std::size_t>, DamagedStore> stores;
    auto found = stores.find({build, lines});
    if (found == stores.end()) {
        found = stores.emplace(std::make_pair(build, lines), build(lines)).first;
    }
    return found->second;
}

void BM_SalvageMendOverEntryLines(benchmark::State& state) {
    salvageDamaged(state, builtStore(mendOverEntryLines, static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_SalvageMendOverEntryLines)->Arg(7500)->Arg(15000)->Arg(30000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_SalvageStepOverEntryLines(benchmark::State& state) {
    salvageDamaged(state, builtStore(stepOverEntryLines, static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_SalvageStepOverEntryLines)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_SalvageEntriesBesideLinesIntoLineEnds(benchmark::State& state) {
    salvageDamaged(state, builtStore(entriesBesideLinesIntoLineEnds, static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_SalvageEntriesBesideLinesIntoLineEnds)
    ->Arg(6000)
    ->Arg(12000)
    ->Arg(24000)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_SalvageTextsRunningOnOverEntries(benchmark::State& state) {
    salvageDamaged(state, builtStore(textsRunningOnOverEntries, static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_SalvageTextsRunningOnOverEntries)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// The store of BM_SalvageFirstFormatLinesToOneFarLineEnd (see the top of this file).
std::string linesToOneFarLineEnd(std::size_t lines) {
    const std::size_t padding = 1000001;
    const std::string value = "s 1 0\nx\n" + std::string(12 * lines, 'Z');
    std::string bytes = "KXUserDefaults 1\ns 1 " + std::to_string(value.size()) + "\nk" + value + "\n";
    for (std::size_t n = 0; n < lines; ++n) {
        // Each line's value runs from the byte after its key (the next line's first byte) to the far
        // line end: the lines after it less that byte, and the padding.
        char line[32];
        std::snprintf(line, sizeof line, "s 1 %07zu\n", (lines - 1 - n) * 12 + padding - 1);
        bytes += line;
    }
    return bytes + std::string(padding, 'P') + "\nend 1 0000000g\n";
}

// The store of BM_SalvageFirstFormatEntryLines (see the top of this file).
std::string entryLines(std::size_t lines) {
    std::string bytes = "KXUserDefaults 1\n";
    bytes.reserve(bytes.size() + 6 * lines + 32);
    for (std::size_t n = 0; n < lines; ++n) {
        bytes += "s 1 4\n";
    }
    return bytes + "end " + std::to_string(lines / 2 + 1) + " 0badc0de\n";
}

// The store of BM_SalvageFirstFormatShortEntries (see the top of this file), its keys in order or in
// the reverse order.
std::string shortEntriesIn(std::size_t count, bool reversed) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string bytes = "KXUserDefaults 1\n";
    bytes.reserve(bytes.size() + 12 * count + 32);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t k = reversed ? count - 1 - n : n;
        const char key[] = {digits[k / (62 * 62 * 62) % 62], digits[k / (62 * 62) % 62], digits[k / 62 % 62], digits[k % 62]};
        bytes += "i 4 1\n";
        bytes.append(key, 4);
        bytes += static_cast<char>('0' + n % 10);
        bytes += '\n';
    }
    return bytes + "end " + std::to_string(count) + " 0badc0de\n";
}

std::string shortEntries(std::size_t count) {
    return shortEntriesIn(count, false);
}

std::string shortEntriesReversed(std::size_t count) {
    return shortEntriesIn(count, true);
}

// The store of BM_SalvageFirstFormatShortEntriesDamaged (see the top of this file).
std::string shortEntriesDamaged(std::size_t count) {
    std::string bytes = shortEntries(count);
    bytes[17 + 12 * (count / 2)] = 'Q';
    return bytes;
}

// The store of BM_ReadFirstFormatKeyOrder and BM_SalvageFirstFormatKeyOrder (see the top of this
// file): count entries of 10 bytes, "s 3 0\n", a 3-byte key (digits of base 255, any byte but a line
// end) and a line end, the keys distinct; in order, or shuffled with a fixed seed; its last line
// right, or with the checksum's last digit changed.
std::string keyOrderEntries(std::size_t count, bool shuffled, bool damaged) {
    std::vector<std::uint32_t> keys(count);
    for (std::size_t n = 0; n < count; ++n) {
        keys[n] = static_cast<std::uint32_t>(n);
    }
    if (shuffled) {
        std::mt19937 random(11);
        std::shuffle(keys.begin(), keys.end(), random);
    }
    const auto digit = [](std::size_t d) { return static_cast<char>(d < '\n' ? d : d + 1); };
    std::string bytes = "KXUserDefaults 1\n";
    bytes.reserve(bytes.size() + 10 * count + 32);
    for (const std::uint32_t k : keys) {
        bytes += "s 3 0\n";
        bytes += digit(k / (255 * 255) % 255);
        bytes += digit(k / 255 % 255);
        bytes += digit(k % 255);
        bytes += '\n';
    }
    char last[64];
    std::snprintf(last, sizeof last, "end %zu %08x\n", count, static_cast<unsigned>(sumOf(bytes)));
    if (damaged) {
        char& checksumDigit = last[std::strlen(last) - 2];
        checksumDigit = checksumDigit == '0' ? '1' : '0';
    }
    return bytes + last;
}

std::string orderedEntries(std::size_t count) {
    return keyOrderEntries(count, false, false);
}

std::string shuffledEntries(std::size_t count) {
    return keyOrderEntries(count, true, false);
}

std::string orderedEntriesChecksumChanged(std::size_t count) {
    return keyOrderEntries(count, false, true);
}

std::string shuffledEntriesChecksumChanged(std::size_t count) {
    return keyOrderEntries(count, true, true);
}

// A first-format store built by build at the benchmark's argument, once per process, read from memory.
void salvageFirstFormatShape(benchmark::State& state, std::string (*build)(std::size_t)) {
    using Clock = ThreadClock;
    static std::map<std::pair<std::string (*)(std::size_t), std::size_t>, std::string> built;
    const auto shape = std::make_pair(build, static_cast<std::size_t>(state.range(0)));
    if (built.count(shape) == 0) {
        built[shape] = build(shape.second);
    }
    const std::string& bytes = built[shape];
    Clock::duration salvageTime{};
    Clock::duration rawTime{};
    std::size_t kept = 0;
    std::uint32_t sums = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        SGUserDefaultStore::Entries entries;
        peak = std::max(peak, heap::heapPeakOf([&] {
                            const Clock::time_point t0 = Clock::now();
                            kept = SGUserDefaultStore::salvage(bytes, entries);
                            salvageTime += Clock::now() - t0;
                        }));
        const Clock::time_point t0 = Clock::now();
        sums += sumOf(bytes);
        rawTime += Clock::now() - t0;
    }
    benchmark::DoNotOptimize(sums);
    reportAgainstRaw(state, "salvage_ms", salvageTime, rawTime);
    reportPerByte(state, salvageTime, peak, bytes.size());
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["kb"] = static_cast<double>(bytes.size()) / 1024.0;
}

void BM_SalvageFirstFormatLinesToOneFarLineEnd(benchmark::State& state) {
    salvageFirstFormatShape(state, linesToOneFarLineEnd);
}
BENCHMARK(BM_SalvageFirstFormatLinesToOneFarLineEnd)
    ->Arg(80000)
    ->Arg(160000)
    ->Arg(320000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_SalvageFirstFormatEntryLines(benchmark::State& state) {
    salvageFirstFormatShape(state, entryLines);
}
BENCHMARK(BM_SalvageFirstFormatEntryLines)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_SalvageFirstFormatShortEntries(benchmark::State& state) {
    salvageFirstFormatShape(state, shortEntries);
}
BENCHMARK(BM_SalvageFirstFormatShortEntries)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_SalvageFirstFormatShortEntriesDamaged(benchmark::State& state) {
    salvageFirstFormatShape(state, shortEntriesDamaged);
}
BENCHMARK(BM_SalvageFirstFormatShortEntriesDamaged)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_SalvageFirstFormatShortEntriesReversed(benchmark::State& state) {
    salvageFirstFormatShape(state, shortEntriesReversed);
}
BENCHMARK(BM_SalvageFirstFormatShortEntriesReversed)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_SalvageFirstFormatSmallestEntries(benchmark::State& state) {
    salvageFirstFormatShape(state, kxtest::smallestEntries);
}
BENCHMARK(BM_SalvageFirstFormatSmallestEntries)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// Keys in order and shuffled, undamaged (read whole) and with the checksum's last digit changed (rule
// 1): what the keys' order costs (see the top of this file).
void BM_ReadFirstFormatKeyOrder(benchmark::State& state) {
    salvageFirstFormatShape(state, state.range(1) == 0 ? orderedEntries : shuffledEntries);
}
BENCHMARK(BM_ReadFirstFormatKeyOrder)
    ->ArgNames({"entries", "shuffled"})
    ->ArgsProduct({{300000, 600000, 1200000, 2400000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_SalvageFirstFormatKeyOrder(benchmark::State& state) {
    salvageFirstFormatShape(state, state.range(1) == 0 ? orderedEntriesChecksumChanged : shuffledEntriesChecksumChanged);
}
BENCHMARK(BM_SalvageFirstFormatKeyOrder)
    ->ArgNames({"entries", "shuffled"})
    ->ArgsProduct({{300000, 600000, 1200000, 2400000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_SalvageFirstFormatOffsetEntryLines(benchmark::State& state) {
    salvageFirstFormatShape(state, kxtest::offsetEntryLines);
}
BENCHMARK(BM_SalvageFirstFormatOffsetEntryLines)
    ->Arg(125000)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

} // namespace
