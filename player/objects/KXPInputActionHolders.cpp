/*
 * Keeps one flat list of code and holder pairs in press order, from which the answers are counted
 * afresh instead of being kept in separate counters. A press reports whether the list had no hold
 * of its code before, a release whether any is left after.
 */
#include "player/objects/KXPInputActionHolders.h"

#include <algorithm>

KXPInputActionHolders::Holder KXPInputActionHolders::Holder::ofKey(const sg::SGPressRecord::Holder& key)
{
    Holder holder;
    holder.kind = Kind::Key;
    holder.key = key;
    return holder;
}

KXPInputActionHolders::Holder KXPInputActionHolders::Holder::ofControl(const void* control)
{
    Holder holder;
    if (control != nullptr) {
        holder.kind = Kind::Control;
        holder.control = control;
    }
    return holder;
}

// Two unnamed holders are equal, so callers that give no name share their holds.
bool KXPInputActionHolders::Holder::operator==(const Holder& other) const
{
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::Key:
        return key == other.key;
    case Kind::Control:
        return control == other.control;
    case Kind::Unnamed:
        break;
    }
    return true;
}

bool KXPInputActionHolders::hold(int code, const Holder& holder)
{
    // Has to be read before the push below, after which the code would count as held.
    const bool first = !isHeld(code);
    const bool holdsAlready = std::any_of(m_holds.begin(), m_holds.end(), [&](const Hold& hold) {
        return hold.code == code && hold.holder == holder;
    });
    if (!holdsAlready || holder.kind == Holder::Kind::Unnamed) {
        m_holds.push_back(Hold{code, holder});
    }
    return first;
}

KXPInputActionHolders::LetGo KXPInputActionHolders::letGo(int code, const Holder& holder)
{
    if (!isHeld(code)) {
        return LetGo::NotHeld;
    }
    // Removes all matches, not one: an unnamed holder that pressed code 5 twice has two holds, and
    // a single release takes both out and returns Ended if nobody else holds 5.
    m_holds.erase(std::remove_if(m_holds.begin(), m_holds.end(),
                                 [&](const Hold& hold) { return hold.code == code && hold.holder == holder; }),
                  m_holds.end());
    return isHeld(code) ? LetGo::StillHeld : LetGo::Ended;
}

bool KXPInputActionHolders::end(int code)
{
    // Read before the erase, which leaves nothing to tell a held code from an idle one.
    const bool held = isHeld(code);
    m_holds.erase(std::remove_if(m_holds.begin(), m_holds.end(), [code](const Hold& hold) { return hold.code == code; }),
                  m_holds.end());
    return held;
}

bool KXPInputActionHolders::isHeld(int code) const
{
    return holdCount(code) > 0;
}

int KXPInputActionHolders::holdCount(int code) const
{
    return static_cast<int>(
        std::count_if(m_holds.begin(), m_holds.end(), [code](const Hold& hold) { return hold.code == code; }));
}

std::vector<int> KXPInputActionHolders::heldCodes() const
{
    std::vector<int> codes;
    codes.reserve(m_holds.size());
    for (const Hold& hold : m_holds) {
        codes.push_back(hold.code);
    }
    return codes;
}

void KXPInputActionHolders::clear()
{
    m_holds.clear();
}
