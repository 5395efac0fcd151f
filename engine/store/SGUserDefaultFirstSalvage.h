#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/store/SGUserDefaultStore.h"

namespace sg {
namespace userdefaults {

// The entries a damaged store of the first format still holds (see SGUserDefaultStore::salvage) into
// out; returns their count. exact: where the entries were written is known (only the trailer was
// damaged, or one flipped bit that the checksum singles out). undecided (when not null): the keys
// read twice of which nothing tells which copy is real, so that neither is kept, in key order.
std::size_t salvageFirstFormat(const std::string& bytes, SGUserDefaultStore::Entries& out, bool& exact,
                               std::vector<std::string>* undecided = nullptr);

} // namespace userdefaults
} // namespace sg
