#pragma once

#include <cmath>
#include <memory>
#include <type_traits>

#include "player/progress/KXPWholeCount.h"

// One score of the score store: the running session's value, the best value, the running total and
// an optional saved copy (current, best, total; the copy has no copy of its own), absent until first
// needed. T is float for distance and a 32-bit int for points and coins; those whole numbers stop at the
// int limits instead of wrapping.
template <class T>
class KXPScoreValue {
public:
    struct Copy {
        T current = T();
        T best = T();
        T total = T();
    };

    KXPScoreValue() = default;
    KXPScoreValue(const KXPScoreValue& other)
        : current(other.current), best(other.best), total(other.total),
          saved(other.saved ? std::make_unique<Copy>(*other.saved) : nullptr)
    {
    }
    KXPScoreValue& operator=(const KXPScoreValue& other)
    {
        if (this != &other) {
            current = other.current;
            best = other.best;
            total = other.total;
            saved = other.saved ? std::make_unique<Copy>(*other.saved) : nullptr;
        }
        return *this;
    }
    KXPScoreValue(KXPScoreValue&&) noexcept = default;
    KXPScoreValue& operator=(KXPScoreValue&&) noexcept = default;

    // current and total grow by the amount; best follows current upwards. A distance that is not finite,
    // or that would make current or total so, is not added: every figure stays finite.
    void add(T amount)
    {
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(amount) || !std::isfinite(current + amount) || !std::isfinite(total + amount)) {
                return;
            }
            current += amount;
            total += amount;
        } else {
            current = KXPWholeCount::add(current, amount);
            total = KXPWholeCount::add(total, amount);
        }
        if (current > best) {
            best = current;
        }
    }
    // Pays from the total; current is capped at the new total and the copy (made with zeros) takes it.
    void debit(T amount)
    {
        if constexpr (std::is_floating_point_v<T>) {
            total -= amount;
        } else {
            total = KXPWholeCount::subtract(total, amount);
        }
        if (current > total) {
            current = total;
        }
        savedCopy().current = current;
    }
    // The copy (made with zeros) takes current; its best and total stay.
    void snapshot() { savedCopy().current = current; }
    // current back to the copy's current, 0 without a copy.
    void rollback() { current = saved ? saved->current : T(); }

    // The copy, made with zeros when absent.
    Copy& savedCopy()
    {
        if (!saved) {
            saved = std::make_unique<Copy>();
        }
        return *saved;
    }

    T current = T();
    T best = T();
    T total = T();
    std::unique_ptr<Copy> saved;
};
