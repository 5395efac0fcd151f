#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "engine/store/SGUserDefaultStore.h"

namespace kxtest {

// Adds numbered inventory ("<0-99>:<0-9>"), item-count (0 to 99,999) and flag entries from 0 on, drawn
// from a generator seeded with seed, until entries holds count (a key already there keeps its value;
// the last keys past count go).
inline void addNumberedEntries(sg::SGUserDefaultStore::Entries& entries, std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    for (std::size_t n = 0; entries.size() < count; ++n) {
        const std::string number = std::to_string(n);
        sg::SGUserDefaultStore::Value item;
        // The second number is drawn first, whatever the compiler's order of operands.
        const std::string second = std::to_string(random() % 10);
        item.text = std::to_string(random() % 100) + ":" + second;
        entries.emplace("KXP_Inventory_" + number, item);
        sg::SGUserDefaultStore::Value itemCount;
        itemCount.kind = sg::SGUserDefaultStore::Kind::Integer;
        itemCount.integer = static_cast<std::int64_t>(random() % 100000);
        entries.emplace("KXP_Item_count_" + number, itemCount);
        sg::SGUserDefaultStore::Value flag;
        flag.kind = sg::SGUserDefaultStore::Kind::Bool;
        flag.boolean = random() % 2 == 1;
        entries.emplace("KXP_flag_" + number, flag);
    }
    while (entries.size() > count) {
        entries.erase(std::prev(entries.end()));
    }
}

} // namespace kxtest
