#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/store_checker/lib/StoreCase.h"

namespace kxcheck {

// What one sentence of the document says of one case: its premises unmet, true, unmet only through
// the exception the sentence itself states (a chance it names), or broken.
enum class Verdict { Unmet, Holds, Excused, Broken };

struct Judgement {
    Verdict verdict = Verdict::Unmet;
    std::string detail;  // what broke it, or the exception taken
};

// The progress store's document (docs/progress-store.md), sentence by sentence: each reads a damaged
// case through the player's own reading (the strict read, then the salvage of a damaged file) and
// judges the sentences whose premises the case meets.
class PromiseSentences {
public:
    // The sentences' names, in the document's order.
    static const std::vector<std::string>& names();
    // The text each name stands for (a short quote of the document).
    static const std::vector<std::string>& texts();
    // Every sentence's judgement of the case (in the order of names()).
    static std::vector<Judgement> judge(const StoreCase& store);
    // A single sentence's judgement (for shrinking a reproducer).
    static Judgement judgeOne(const StoreCase& store, std::size_t sentence);
};

} // namespace kxcheck
