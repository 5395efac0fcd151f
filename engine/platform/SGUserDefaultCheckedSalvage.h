#pragma once

#include <cstddef>
#include <string>

#include "engine/platform/SGUserDefaultStore.h"

namespace sg {
namespace userdefaults {

// The entries a damaged store of the checked format still holds (see SGUserDefaultStore::salvage)
// into out; returns their count.
std::size_t salvageChecked(const std::string& bytes, SGUserDefaultStore::Entries& out);

} // namespace userdefaults
} // namespace sg
