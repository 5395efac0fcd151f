#pragma once

#include <cstddef>
#include <vector>

#include "tools/store_checker/lib/Sentence.h"

namespace kxcheck {

// Builds each case's view (the store as written and damaged, and what the player read back) and
// judges the document's sentences on it.
class CaseJudge {
public:
    // The case as the sentences see it: the damaged bytes read as the player loads a store (the strict
    // read, then the salvage of a damaged file).
    static CaseView view(const StoreCase& store);
    // Every sentence of both formats, the current format's first, in the document's order.
    static const std::vector<const Sentence*>& sentences();
    // One sentence's judgement of a case: unmet, holds, excused by its own exception, or broken.
    static Judgement judge(const Sentence& sentence, const CaseView& view);
};

} // namespace kxcheck
