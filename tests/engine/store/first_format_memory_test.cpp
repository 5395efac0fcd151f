// The memory bound of docs/progress-store.md ("What reading a damaged file costs"): a damaged store
// of the format before is read in at most 14.5 bytes of heap per file byte beside a fixed part of
// about 0.8 MB at most, on the costliest shapes the search found (user_default_load_bench's
// BM_SalvageFirstFormatSmallestEntries and BM_SalvageFirstFormatOffsetEntryLines). Heap bytes are
// counted by this program's own operator new and delete, as the benchmark counts them, so the figures
// are the same on every run.

#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "engine/store/SGCrc32.h"
#include "engine/store/SGUserDefaultStore.h"

// The live heap bytes of the whole program (malloc's usable size of each block), and the most of them
// since the last measure began.
namespace heap {
std::size_t live = 0;
std::size_t peak = 0;

void* take(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) {
        throw std::bad_alloc();
    }
    live += malloc_usable_size(block);
    peak = live > peak ? live : peak;
    return block;
}

void give(void* block) {
    if (block) {
        live -= malloc_usable_size(block);
        std::free(block);
    }
}
} // namespace heap

void* operator new(std::size_t size) { return heap::take(size); }
void* operator new[](std::size_t size) { return heap::take(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return heap::take(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { heap::give(block); }
void operator delete[](void* block) noexcept { heap::give(block); }
void operator delete(void* block, std::size_t) noexcept { heap::give(block); }
void operator delete[](void* block, std::size_t) noexcept { heap::give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { heap::give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { heap::give(block); }

namespace {

using sg::SGUserDefaultStore;

// The bound per file byte, and the fixed part beside it.
constexpr double kBytesPerFileByte = 14.5;
constexpr double kFixedBytes = 0.8 * 1024 * 1024;

// K entries of 9 bytes, "s 2 0\n", a 2-byte key (digits of base 255, no line end) and a line end, the
// keys in the reverse order, the last line right, and the first key byte of the middle entry changed.
std::string smallestEntries(std::size_t count) {
    std::string bytes = "KXUserDefaults 1\n";
    const auto digit = [](std::size_t d) { return static_cast<char>(d < '\n' ? d : d + 1); };
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t k = count - 1 - n;
        bytes += "s 2 0\n";
        bytes += digit(k / 255 % 255);
        bytes += digit(k % 255);
        bytes += '\n';
    }
    char last[64];
    std::snprintf(last, sizeof last, "end %zu %08x\n", count,
                  static_cast<unsigned>(sg::SGCrc32::add(0, bytes.data(), bytes.size())));
    const std::size_t key = 17 + 9 * (count / 2) + 6;
    bytes[key] = bytes[key] == 'b' ? 'c' : 'b';
    return bytes + last;
}

// K lines "xs 1 5\n", each holding a whole entry from its second byte to the first byte of the line
// after the next (two places where an entry starts or ends per 7 bytes, the most there can be), and a
// wrong last line.
std::string offsetEntryLines(std::size_t lines) {
    std::string bytes = "KXUserDefaults 1\n";
    for (std::size_t n = 0; n < lines; ++n) {
        bytes += "xs 1 5\n";
    }
    return bytes + "end 1 0badc0de\n";
}

struct Read {
    std::size_t peak = 0;
    std::size_t kept = 0;
};

// The most live heap bytes the read adds to those before it, its result included.
Read salvageFromMemory(const std::string& bytes) {
    SGUserDefaultStore::Entries entries;
    Read read;
    const std::size_t before = heap::live;
    heap::peak = before;
    read.kept = SGUserDefaultStore::salvage(bytes, entries);
    read.peak = heap::peak - before;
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
