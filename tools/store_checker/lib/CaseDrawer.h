#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "tools/store_checker/lib/StoreCase.h"

namespace kxcheck {

// Which cases to draw: the formats, value shapes and damages allowed, and the store sizes.
struct DrawOptions {
    std::vector<Format> formats{Format::Current, Format::First};
    std::vector<Shape> shapes{Shape::Plain, Shape::Notes, Shape::EntryText, Shape::FirstLines};
    std::vector<Damage> damages{Damage::Bytes, Damage::PerEntry, Damage::Flip,    Damage::LastLine,  Damage::Insert,
                                Damage::Zero,  Damage::Cut,      Damage::Lengths, Damage::CopyVoters, Damage::Header,
                                Damage::LastLineEdit};
    std::size_t minEntries = 5;
    std::size_t maxEntries = 20000;
};

// Draws one random damaged store from a seed: the same seed always gives the same case. last-line-edit damages
// only stores of the format before, so with it alone every store is of that format (--format current refuses it).
class CaseDrawer {
public:
    explicit CaseDrawer(const DrawOptions& options) : options(options) {}

    StoreCase draw(std::uint64_t seed) const;

private:
    const DrawOptions& options;
};

} // namespace kxcheck
