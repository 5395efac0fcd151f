// Which copy of a key read twice a walk of a damaged checked store keeps: the same copies as the rule
// compared every copy with every other and scanned the keys between two copies; and the bytes the
// lengths of a damaged entry give count against the copies read inside them only where those lengths
// land on an entry that reads or on the trailer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/store/SGUserDefaultCheckedReading.h"
#include "engine/store/SGUserDefaultCheckedSalvage.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/NumberedUserDefaultEntries.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/UserDefaultSalvageCheck.h"
#include "tests/support/UserDefaultValues.h"

using sg::SGUserDefaultStore;
using sg::userdefaults::CheckedReadEntry;
using sg::userdefaults::CheckedReading;

using kxtest::entryText;
using kxtest::integerValue;
using kxtest::stringValue;

namespace {

using Entries = SGUserDefaultStore::Entries;

// The rule as first written: each copy of a key compared with every other until one is preferred to
// all, and the keys read between two copies scanned one by one.
class StraightReading {
public:
    void add(const std::string& key, bool mended, bool inside) {
        const bool afterWhole =
            runs.back().inOrder || (!read.empty() && read.back().run + 1 == runs.size() && !read.back().mended);
        read.push_back(Read{key, mended, runs.size() - 1, inside, afterWhole, false, false});
    }
    void startRun() { runs.push_back(Run{false, false}); }
    void cutShort() {
        if (!read.empty() && read.back().run + 1 == runs.size() && read.back().mended) {
            read.back().joined = read.size() > 1 && read[read.size() - 2].run == read.back().run;
            runs.push_back(Run{false, false});
            read.back().run = runs.size() - 1;
            read.back().cut = true;
        }
    }
    void reachTrailer() { runs.back().linked = true; }

    // The place (in the order added) of the copy kept of each key; -1 where neither is.
    std::map<std::string, int> keep() const {
        std::map<std::string, std::vector<std::size_t>> copies;
        for (std::size_t n = 0; n < read.size(); ++n) {
            copies[read[n].key].push_back(n);
        }
        std::map<std::string, int> kept;
        for (const auto& [key, places] : copies) {
            kept[key] = -1;
            for (const std::size_t candidate : places) {
                bool best = true;
                for (const std::size_t other : places) {
                    if (other != candidate) {
                        const int prefer =
                            other > candidate ? preferred(candidate, other) : -preferred(other, candidate);
                        best = best && prefer > 0;
                    }
                }
                kept[key] = best ? static_cast<int>(candidate) : kept[key];
            }
        }
        return kept;
    }

private:
    struct Run {
        bool inOrder;
        bool linked;
    };
    struct Read {
        std::string key;
        bool mended;
        std::size_t run;
        bool inside;
        bool afterWhole;
        bool cut;
        bool joined;
    };

    bool followed(std::size_t n) const {
        const bool lastOfRun = n + 1 == read.size() || read[n + 1].run != read[n].run;
        const bool cutAfter = n + 1 < read.size() && read[n + 1].cut && read[n + 1].joined;
        return !lastOfRun || cutAfter || runs[read[n].run].linked;
    }

    // What the keys read between two copies say: -1 for the later, 1 for the earlier, 0 for neither.
    int keysBetween(std::size_t earlier, std::size_t later) const {
        bool below = false;
        bool above = false;
        for (std::size_t n = earlier + 1; n < later; ++n) {
            below = below || read[n].key < read[earlier].key;
            above = above || read[earlier].key < read[n].key;
        }
        return below == above ? 0 : below ? -1 : 1;
    }

    int preferred(std::size_t earlier, std::size_t later) const {
        const Read& a = read[earlier];
        const Read& b = read[later];
        const Run& first = runs[a.run];
        const Run& second = runs[b.run];
        if (first.inOrder != second.inOrder) {
            return first.inOrder ? 1 : -1;
        }
        if (first.inOrder && a.mended != b.mended) {
            return a.mended ? -1 : 1;
        }
        if (a.inside != b.inside) {
            return a.inside ? -1 : 1;
        }
        if (a.run == b.run && !first.inOrder) {
            return keysBetween(earlier, later) != 0 ? keysBetween(earlier, later) : -1;
        }
        if (a.cut != b.cut && followed(a.cut ? later : earlier)) {
            return a.cut ? -1 : 1;
        }
        if (a.afterWhole != b.afterWhole) {
            return a.afterWhole ? 1 : -1;
        }
        if (keysBetween(earlier, later) != 0) {
            return keysBetween(earlier, later);
        }
        if (a.run == b.run) {
            return -1;
        }
        if (first.linked != second.linked) {
            return first.linked ? 1 : -1;
        }
        if (a.mended != b.mended) {
            return a.mended ? -1 : 1;
        }
        return 0;
    }

    std::vector<Run> runs = {Run{true, false}};
    std::vector<Read> read;
};

} // namespace

// 30,000 random readings (up to four keys, up to 60 entries, runs, mended and inside entries, mended
// ones after which no entry reads, a run to the trailer or none): the reading keeps the copy the straight rule keeps of every key, and names
// undecided the keys it keeps none of.
TEST(SGUserDefaultCheckedReading, KeepsTheCopiesTheStraightRuleKeeps) {
    std::mt19937 random(2024);
    int faults = 0;
    std::string firstFaults;
    for (int round = 0; round < 30000; ++round) {
        const int keys = 1 + static_cast<int>(random() % 4);
        const std::size_t count = 1 + random() % (round % 3 == 0 ? 60 : 12);
        const unsigned runOdds = 1 + random() % 6;
        CheckedReading reading;
        StraightReading straight;
        for (std::size_t n = 0; n < count; ++n) {
            while (random() % 10 < runOdds) {
                reading.startRun();
                straight.startRun();
                if (random() % 2 == 0) {
                    break;
                }
            }
            const std::string key(1, static_cast<char>('a' + random() % keys));
            const bool mended = random() % 3 == 0;
            const bool inside = random() % 3 == 0;
            reading.add(CheckedReadEntry{key, integerValue(static_cast<std::int64_t>(n)), mended}, inside);
            straight.add(key, mended, inside);
            if (random() % 4 == 0) {
                reading.cutShort();
                straight.cutShort();
                reading.startRun();
                straight.startRun();
            }
        }
        if (random() % 2 == 0) {
            reading.reachTrailer();
            straight.reachTrailer();
        }
        Entries kept;
        std::vector<std::string> undecided;
        reading.keep(kept, &undecided);
        std::map<std::string, int> got;
        for (const auto& [key, value] : kept) {
            got[key] = static_cast<int>(value.integer);
        }
        for (const std::string& key : undecided) {
            got[key] = -1;
        }
        const std::map<std::string, int> expected = straight.keep();
        if (got != expected && ++faults <= 5) {
            firstFaults += "round " + std::to_string(round) + ":";
            for (const auto& [key, place] : expected) {
                firstFaults += " " + key + " " + std::to_string(place) + " (got " +
                               (got.count(key) ? std::to_string(got[key]) : "nothing") + ")";
            }
            firstFaults += "\n";
        }
    }
    EXPECT_EQ(faults, 0) << firstFaults;
}

namespace {

// What the salvage of the bytes reads for key: its value as text, or "lost".
std::string readValue(const std::string& bytes, const std::string& key) {
    Entries salvaged;
    sg::userdefaults::salvageChecked(bytes, salvaged);
    const auto kept = salvaged.find(key);
    return kept == salvaged.end() ? "lost" : sg::userdefaults::textOf(kept->second);
}

// Where a planted line's lengths end (end), given the places of the entries A, E, F, G and the file's size.
using Landing = bool (*)(std::size_t end, const std::vector<kxtest::PlacedEntry>& placed, std::size_t size);

// A = 1, E, F = 42, G = 7 as a save writes them. E's value holds the text of F = 999999 and a line
// shaped as an entry's first line with no entry after it, "i 2 <n> 0000abcd", the line first or the
// text first, n the first whose lengths end where lands says; E's kind and one bit of its key changed,
// so that the walk searches past E.
std::string plantedLineStore(bool lineFirst, Landing lands) {
    const std::string copy = entryText("F", integerValue(999999));
    for (std::size_t n = 1; n < 300; ++n) {
        const std::string line = "i 2 " + std::to_string(n) + " 0000abcd\n";
        const Entries written = {{"A", integerValue(1)},
                                 {"E", stringValue("note:" + (lineFirst ? line + copy : copy + line) + "tail")},
                                 {"F", integerValue(42)},
                                 {"G", integerValue(7)}};
        const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(written);
        std::string bytes = SGUserDefaultStore::serialize(written);
        const std::size_t lineAt = bytes.find(line, placed[1].key);
        if (!lands(lineAt + line.size() + 2 + n + 1, placed, bytes.size())) {
            continue;
        }
        EXPECT_EQ(bytes[placed[1].start], 's');
        bytes[placed[1].start] = 'x';
        bytes[placed[1].key] = static_cast<char>(bytes[placed[1].key] ^ 0x01);
        return bytes;
    }
    ADD_FAILURE() << "no length lands there";
    return "";
}

} // namespace

// The store above: the walk searches past E and reads the copy of F in its value; where the line after
// it reads, its lengths lead nowhere an entry reads (into F or G, into the trailer, to the file's end),
// so they say nothing of where an entry ends, and the real F read after them stays. With the line
// before the copy the search passes it.
TEST(SGUserDefaultCheckedReading, ALineWhoseLengthsLeadNowhereReadableLeavesTheEntriesAfterIt) {
    const struct {
        const char* what;
        Landing lands;
    } landings[] = {
        {"inside F", [](std::size_t end, const std::vector<kxtest::PlacedEntry>& placed, std::size_t) {
             return end > placed[2].start && end < placed[2].end;
         }},
        {"inside G", [](std::size_t end, const std::vector<kxtest::PlacedEntry>& placed, std::size_t) {
             return end > placed[3].start && end < placed[3].end;
         }},
        {"inside the trailer", [](std::size_t end, const std::vector<kxtest::PlacedEntry>& placed, std::size_t size) {
             return end > placed[3].end && end < size;
         }},
        {"at the file's end", [](std::size_t end, const std::vector<kxtest::PlacedEntry>&, std::size_t size) {
             return end == size;
         }},
    };
    for (const bool lineFirst : {false, true}) {
        for (const auto& landing : landings) {
            const std::string bytes = plantedLineStore(lineFirst, landing.lands);
            const std::string what = std::string(lineFirst ? "line first" : "copy first") + ", lengths " + landing.what;
            EXPECT_EQ(readValue(bytes, "F"), "42") << what;
            EXPECT_EQ(readValue(bytes, "G"), "7") << what;
        }
    }
}

// A = 1, D, F = 42, H, then J = 7 or nothing, as a save writes them. D's kind and a byte of its value
// changed, so that F is read after a search; both bytes of H's key changed, its lengths intact, and its
// value ends with the text of F = 999999 less its line end (H's own ends it): a step over H is refused,
// and the search past it reads that copy inside H's bytes, in the run that reaches the trailer. H's
// lengths land on J, whole or mended, or on the trailer: the copy inside them loses to the real F.
TEST(SGUserDefaultCheckedReading, ACopyInsideADamagedEntryWhoseLengthsLandOnAnEntryLosesToOneOutside) {
    std::string copy = entryText("F", integerValue(999999));
    copy.pop_back();
    const struct {
        const char* what;
        bool withJ;
        bool jChanged;
    } cases[] = {{"J whole", true, false}, {"J mended", true, true}, {"the trailer", false, false}};
    for (const auto& c : cases) {
        Entries written = {{"A", integerValue(1)},
                           {"D", stringValue("names")},
                           {"F", integerValue(42)},
                           {"Ho", stringValue("names;" + copy)}};
        if (c.withJ) {
            written.emplace("J", integerValue(7));
        }
        const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(written);
        std::string bytes = SGUserDefaultStore::serialize(written);
        bytes[placed[1].start] = '#';
        bytes[placed[1].end - 2] = '#';
        bytes[placed[3].key] = 'h';
        bytes[placed[3].key + 1] = 'O';
        if (c.jChanged) {
            bytes[placed[4].end - 2] = '8';
        }
        Entries salvaged;
        sg::userdefaults::salvageChecked(bytes, salvaged);
        Entries expected = {{"A", integerValue(1)}, {"F", integerValue(42)}};
        if (c.withJ) {
            expected.emplace("J", integerValue(7));
        }
        EXPECT_TRUE(kxtest::sameEntries(salvaged, expected))
            << "H's lengths landing on " << c.what << ": F reads " << readValue(bytes, "F");
    }
}

// KXP_a, KXP_b, KXP_c = "real", KXP_d as a save writes them; KXP_b's value holds the text of
// KXP_c = "fake", then of KXP_z = "zz" less its last line end (KXP_b's own ends it), and two digits
// of KXP_b's check are changed: the text inside it reaches the real KXP_c, so the walk searches past
// KXP_b and reads the fake, KXP_z and the real one in one run. KXP_z, read between, stands above
// KXP_c, but the fake and KXP_z lie inside KXP_b's lengths, which land on the real one: the real one,
// outside them, is kept.
TEST(SGUserDefaultCheckedReading, ACopyInsideADamagedEntrysLengthsLosesToTheOneAfterThemInOneRun) {
    std::string texts = entryText("KXP_c", stringValue("fake")) + entryText("KXP_z", stringValue("zz"));
    texts.pop_back();
    const Entries written = {{"KXP_a", integerValue(1)},
                             {"KXP_b", stringValue(texts)},
                             {"KXP_c", stringValue("real")},
                             {"KXP_d", integerValue(4)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(written);
    std::string bytes = SGUserDefaultStore::serialize(written);
    for (const std::size_t digit : {placed[1].key - 2, placed[1].key - 5}) {
        bytes[digit] = bytes[digit] == '0' ? '1' : '0';
    }
    EXPECT_EQ(readValue(bytes, "KXP_c"), "real");
    EXPECT_EQ(readValue(bytes, "KXP_a"), "1");
    EXPECT_EQ(readValue(bytes, "KXP_d"), "4");
    EXPECT_EQ(readValue(bytes, "KXP_b"), "lost");
}

namespace {

// Twenty numbered entries drawn with the seed; the lock states' value holds the text of another entry of
// the store with another value, then a first line with no entry after it whose lengths end anywhere up
// to the file's end but where an entry or the trailer starts. placed: the entries' places.
Entries storeWithAPlantedLine(std::uint32_t seed, std::vector<kxtest::PlacedEntry>& placed) {
    Entries written = {{"KXP_LockStates", stringValue("")}};
    kxtest::addNumberedEntries(written, 20, seed);
    const std::string copy = entryText(std::next(written.begin(), 1 + seed % 19)->first, integerValue(999999));
    // The line of value length n, its kind and key length drawn from n.
    const auto line = [](std::size_t n) {
        return std::string(1, "is"[n % 2]) + " " + std::to_string(1 + n % 3) + " " + std::to_string(n) + " 0000abcd\n";
    };
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n < 1000; ++n) {
        written["KXP_LockStates"] = stringValue("names;" + copy + line(n) + "more");
        placed = kxtest::placedEntries(written);
        const std::string bytes = SGUserDefaultStore::serialize(written);
        const std::size_t end = bytes.find(line(n), 17) + line(n).size() + 1 + n % 3 + n + 1;
        bool start = end == placed.back().end;
        for (const kxtest::PlacedEntry& entry : placed) {
            start = start || end == entry.start;
        }
        if (end <= bytes.size() && !start) {
            lengths.push_back(n);
        }
    }
    const std::size_t drawn = lengths[std::mt19937(seed)() % lengths.size()];
    written["KXP_LockStates"] = stringValue("names;" + copy + line(drawn) + "more");
    placed = kxtest::placedEntries(written);
    return written;
}

} // namespace

// 10,000 stores of twenty entries as above, with two or three changed bytes anywhere after the header
// (none in the planted line): no untouched entry is read with another value, every entry with one
// changed byte reads as written, and no key is read that was not written.
TEST(SGUserDefaultCheckedReading, ChangedBytesAroundAPlantedLineReadNoEntryWithAnotherValue) {
    std::mt19937 random(79);
    int faults = 0;
    std::string firstFaults;
    for (std::uint32_t store = 0; store < 50; ++store) {
        std::vector<kxtest::PlacedEntry> placed;
        const Entries written = storeWithAPlantedLine(store, placed);
        const std::string whole = SGUserDefaultStore::serialize(written);
        const std::string value = written.at("KXP_LockStates").text;
        const std::size_t lineEnd = whole.find(value) + value.find("0000abcd\n") + 9;
        const std::size_t lineStart = whole.rfind('\n', lineEnd - 2) + 1;
        for (int round = 0; round < 200; ++round) {
            std::string bytes = whole;
            std::vector<int> hits(placed.size(), 0);
            for (int change = 0, changes = 2 + round % 2; change < changes; ++change) {
                std::size_t at = 0;
                do {
                    at = std::uniform_int_distribution<std::size_t>(17, whole.size() - 1)(random);
                } while (at >= lineStart && at < lineEnd);
                bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
                for (std::size_t n = 0; n < placed.size(); ++n) {
                    hits[n] += at >= placed[n].start && at < placed[n].end ? 1 : 0;
                }
            }
            Entries salvaged;
            sg::userdefaults::salvageChecked(bytes, salvaged);
            std::string fault;
            for (std::size_t n = 0; n < placed.size() && fault.empty(); ++n) {
                const auto kept = salvaged.find(placed[n].name);
                const bool same =
                    kept != salvaged.end() && kxtest::sameEntries({*kept}, {*written.find(placed[n].name)});
                if ((hits[n] == 0 && kept != salvaged.end() && !same) || (hits[n] == 1 && !same)) {
                    fault = placed[n].name + (kept == salvaged.end() ? " lost" : " read otherwise") + " with " +
                            std::to_string(hits[n]) + " damaged";
                }
            }
            for (const auto& entry : salvaged) {
                if (fault.empty() && written.count(entry.first) == 0) {
                    fault = "a key never written: " + entry.first;
                }
            }
            if (!fault.empty() && ++faults <= 5) {
                firstFaults +=
                    "store " + std::to_string(store) + " round " + std::to_string(round) + ": " + fault + "\n";
            }
        }
    }
    EXPECT_EQ(faults, 0) << firstFaults;
}
