#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/store/SGUserDefaultStore.h"

namespace sg {
namespace userdefaults {

// The entries a damaged store of the checked format still holds (see SGUserDefaultStore::salvage)
// into out; returns their count. undecided (when not null): the keys read twice of which nothing tells
// which copy is real, so that neither is kept, in key order.
std::size_t salvageChecked(const std::string& bytes, SGUserDefaultStore::Entries& out,
                           std::vector<std::string>* undecided = nullptr);

} // namespace userdefaults
} // namespace sg
