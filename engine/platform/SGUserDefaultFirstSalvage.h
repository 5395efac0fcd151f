#pragma once

#include <cstddef>
#include <string>

#include "engine/platform/SGUserDefaultStore.h"

namespace sg {
namespace userdefaults {

// The entries a damaged store of the first format still holds (see SGUserDefaultStore::salvage) into
// out; returns their count. exact: where the entries were written is known (only the trailer was
// damaged, or one flipped bit that the checksum singles out).
std::size_t salvageFirstFormat(const std::string& bytes, SGUserDefaultStore::Entries& out, bool& exact);

} // namespace userdefaults
} // namespace sg
