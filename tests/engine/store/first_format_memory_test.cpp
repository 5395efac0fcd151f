// The memory bound of docs/progress-store.md ("What reading a damaged file costs"): a damaged store
// of the format before is read in at most 14.5 bytes of heap per file byte beside a fixed part of
// about 0.8 MB at most, on the costliest shapes the search found (user_default_load_bench's
// BM_SalvageFirstFormatSmallestEntries and BM_SalvageFirstFormatOffsetEntryLines). Heap bytes are
// counted by this program's own operator new and delete, as the benchmark counts them, so the figures
// are the same on every run.

#include <cstddef>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/CountedHeap.h"
#include "tests/support/FirstFormatCostliestShapes.h"

namespace {

using kxtest::offsetEntryLines;
using kxtest::smallestEntries;
using sg::SGUserDefaultStore;

// The bound per file byte, and the fixed part beside it.
constexpr double kBytesPerFileByte = 14.5;
constexpr double kFixedBytes = 0.8 * 1024 * 1024;

struct Read {
    std::size_t peak = 0;
    std::size_t kept = 0;
};

// The most live heap bytes the read adds to those before it, its result included.
Read salvageFromMemory(const std::string& bytes) {
    Read read;
    read.peak = heap::heapPeakOf([&] {
        SGUserDefaultStore::Entries entries;
        read.kept = SGUserDefaultStore::salvage(bytes, entries);
    });
    return read;
}

// Each shape at two sizes: what the larger adds per added file byte is within the bound, and so is
// each read's peak beside the fixed part. The first read of each shape goes before, so that what a
// process makes once and keeps (the CRC-32 tables) is not counted in either.
TEST(FirstFormatMemory, TheCostliestShapesStayWithinTheDocumentedBytesPerFileByte) {
    const struct {
        const char* name;
        std::string (*build)(std::size_t);
        std::size_t count;
        std::size_t kept;
    } shapes[] = {
        {"smallest entries, a key byte changed", smallestEntries, 8000, 8000},
        {"lines holding whole entries from their second byte", offsetEntryLines, 20000, 1},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::string small = shape.build(shape.count);
        const std::string large = shape.build(2 * shape.count);
        salvageFromMemory(small);
        const Read smallRead = salvageFromMemory(small);
        const Read largeRead = salvageFromMemory(large);
        EXPECT_EQ(smallRead.kept, shape.kept);
        const double added = static_cast<double>(largeRead.peak - smallRead.peak) /
                             static_cast<double>(large.size() - small.size());
        EXPECT_LE(added, kBytesPerFileByte) << "peak bytes per added file byte";
        for (const auto& [bytes, read] : {std::make_pair(&small, smallRead), std::make_pair(&large, largeRead)}) {
            const double bound = kBytesPerFileByte * static_cast<double>(bytes->size()) + kFixedBytes;
            EXPECT_LE(static_cast<double>(read.peak), bound)
                << read.peak << " bytes of heap for " << bytes->size() << " file bytes";
        }
    }
}

} // namespace
