// Reading entries of a game archive of 1,000 WinZip-AES entries: the whole archive and one entry.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchFolder.h"
#include "description/store/KXArchiveReader.h"
#include "tools/fixtures/ZipWriter.h"

namespace {

const int kEntries = 1000;
// Size of each entry before compression; readEntry takes any other size read back as a failure.
const std::size_t kEntrySize = 2048;
const char* const kPassword = "bench-archive-password";

std::string entryName(int index) {
    return "KXModelObjectUnit." + std::to_string(index) + ".attributes.pack";
}

// The archive, written once per process into a temporary folder that goes away at exit.
class BenchArchive {
public:
    BenchArchive() {
        kxfix::ZipWriter writer;
        // The fixed seed gives the same archive bytes on every run. It must not be zero, because
        // the shifts and xors below would then yield zero forever.
        std::uint32_t state = 2463534242u;
        for (int i = 0; i < kEntries; ++i) {
            std::string bytes(kEntrySize, '\0');
            for (std::size_t j = 0; j < kEntrySize; ++j) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // Half the bytes repeat, so entries deflate roughly like model maps do.
                bytes[j] = static_cast<char>(j % 2 ? state % 64 : j % 251);
            }
            writer.addEncrypted(entryName(i), bytes, kPassword);
        }
        m_path = m_folder.path() + "/data.pkg";
        writer.writeFile(m_path);
    }
    const std::string& path() const { return m_path; }

private:
    // Constructed before the constructor body asks for its path, and its destructor removes the
    // archive with the folder.
    BenchFolder m_folder;
    std::string m_path;
};

// The first call builds the archive. Both benchmarks make it before their timed loops, so writing
// it is not measured.
const BenchArchive& archive() {
    static BenchArchive instance;
    return instance;
}

// Reads one entry and frees the buffer, which the caller of readFile owns. A failed read ends the
// process rather than leaving a misleading time; std::exit still destroys the static archive, so
// its folder is removed.
void readEntry(KXArchiveReader& reader, const std::string& name) {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!reader.readFile(name, &data, &size, kPassword) || size != kEntrySize) {
        std::fprintf(stderr, "archive bench: %s did not read\n", name.c_str());
        std::exit(1);
    }
    benchmark::DoNotOptimize(data);
    delete[] data;
}

void BM_ReadEveryEntry(benchmark::State& state) {
    KXArchiveReader reader(archive().path());
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i) {
        names.push_back(entryName(i));
    }
    for (auto _ : state) {
        for (const std::string& name : names) {
            readEntry(reader, name);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    state.SetBytesProcessed(state.iterations() * kEntries * static_cast<std::int64_t>(kEntrySize));
    // Seconds per entry: the count is scaled by the iterations, divided by the time and inverted,
    // so a pass of 5 ms over 1,000 entries shows 5 us.
    state.counters["per_entry"] =
        benchmark::Counter(kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadEveryEntry)->Unit(benchmark::kMillisecond);

void BM_ReadOneEntry(benchmark::State& state) {
    KXArchiveReader reader(archive().path());
    // Entry 500, from the middle of the archive, read again in each iteration through the same
    // reader.
    const std::string name = entryName(kEntries / 2);
    for (auto _ : state) {
        readEntry(reader, name);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadOneEntry)->Unit(benchmark::kMicrosecond);

} // namespace
