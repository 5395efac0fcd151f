/*
 * Turns a damaged store into a view, then judges sentences on it: view() runs first and judge()
 * takes its result, which points at the store, so the store must outlive it.
 */
#include "tools/store_checker/lib/CaseJudge.h"

namespace kxcheck {

CaseView CaseJudge::view(const StoreCase& store) {
    CaseView view;
    view.store = &store;
    view.written = store.written();
    view.places = store.places(view.lastLine);
    view.damaged = store.damaged(view.touches);
    if (!sg::SGUserDefaultStore::parse(view.damaged, view.read, nullptr)) {
        // Drops whatever the refused strict read left, so those pairs are not taken for salvaged
        // ones.
        view.read.clear();
        sg::SGUserDefaultStore::salvage(view.damaged, view.read);
    }
    return view;
}

const std::vector<const Sentence*>& CaseJudge::sentences() {
    static const std::vector<const Sentence*> all = [] {
        std::vector<const Sentence*> made;
        for (const std::vector<Sentence>* list : {&currentSentences(), &firstSentences()}) {
            for (const Sentence& sentence : *list) {
                made.push_back(&sentence);
            }
        }
        return made;
    }();
    return all;
}

Judgement CaseJudge::judge(const Sentence& sentence, const CaseView& view) {
    Judgement judgement;
    // The format is tested before the premise runs, so a premise meets only stores of its
    // sentence's format.
    if (view.store == nullptr || view.store->format != sentence.format || !sentence.premise(view)) {
        return judgement;
    }
    judgement.detail = sentence.broken(view);
    if (judgement.detail.empty()) {
        judgement.verdict = Verdict::Holds;
        return judgement;
    }
    // A sentence without an excuse function gets an empty excuse, so its faults count as Broken.
    const std::string excuse = sentence.excuse ? sentence.excuse(view) : std::string();
    judgement.verdict = excuse.empty() ? Verdict::Broken : Verdict::Excused;
    if (!excuse.empty()) {
        judgement.detail = excuse;
    }
    return judgement;
}

} // namespace kxcheck
