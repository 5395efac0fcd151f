#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/store_checker/lib/StoreCase.h"

namespace kxcheck {

// One case as a sentence sees it: the store as written and as damaged, how the damage touched each
// entry, and what the player read back from the damaged bytes. Everything a sentence judges is here;
// a test may hand it a doctored reading.
struct CaseView {
    const StoreCase* store = nullptr;
    std::string written;          // the bytes as written
    std::vector<Placed> places;   // each entry's place in written
    std::size_t lastLine = 0;     // where the last line starts in written
    std::string damaged;          // the bytes as damaged
    std::vector<Touch> touches;   // per entry, then the header (index n), then the last line (n + 1)
    Entries read;                 // what the player read back
};

// What one sentence says of one case: its premises unmet, true, unmet only through the exception the
// sentence itself states (a chance it names), or broken.
enum class Verdict { Unmet, Holds, Excused, Broken };

struct Judgement {
    Verdict verdict = Verdict::Unmet;
    std::string detail;  // what broke it, or the exception taken
};

// One sentence of the store's document, judged from the bytes alone: when it applies, what it promises
// of the reading, and the exception it names itself.
struct Sentence {
    const char* name;        // "<format>.<sentence>", stable: reports and CI's minimums use it
    const char* text;        // the document's words, quoted short
    Format format;
    std::size_t ciMinimum;   // cases of CI's run that must meet its premises
    std::function<bool(const CaseView&)> premise;
    std::function<std::string(const CaseView&)> broken;  // what the reading breaks; empty where it holds
    std::function<std::string(const CaseView&)> excuse;  // the exception that applies; empty where none
    // Cases of CI's run drawn with a damage that must meet its premises, for damages drawn to test it.
    std::vector<std::pair<Damage, std::size_t>> damageMinimums = {};
};

// The current format's sentences, in the document's order.
const std::vector<Sentence>& currentSentences();
// The first format's sentences and those of any damaged file, in the document's order.
const std::vector<Sentence>& firstSentences();

} // namespace kxcheck
