#include "tools/store_checker/lib/Sentence.h"

namespace kxcheck {

const std::vector<Sentence>& currentSentences() {
    static const std::vector<Sentence> sentences;
    return sentences;
}

} // namespace kxcheck
