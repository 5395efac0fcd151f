/*
 * Turns holders coming and going into selected, pressStarted and unselected calls on menu items.
 * The shared list has one entry per holder with the items it presses; whether an item is held is
 * counted from that list each time, not stored. Item callbacks may re-enter the record, so press,
 * release, screenGone and releaseItem finish their edits to the list and retain the items before
 * calling them. A release returns the items to act on, with references that the result gives back
 * when it goes.
 */
#include "engine/menus/SGPressRecord.h"

#include <algorithm>
#include <utility>

#include "engine/menus/SGMenuItem.h"

namespace sg {

namespace {

// The node counts as inside itself. A null node gives false, so a press recorded without a screen
// matches no screen.
bool isInside(SGNode* node, SGNode* ancestor) {
    for (; node != nullptr; node = node->getParent()) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

SGPressRecord::Released::Released(Released&& other) noexcept
    : pressed(other.pressed), screen(other.screen), screenGone(other.screenGone), pressedItems(other.pressedItems),
      heardBy(other.heardBy), items(std::move(other.items)) {
    // Each pointer carries one reference, which now belongs to this object; the emptied source has
    // nothing left to release.
    other.items.clear();
}

SGPressRecord::Released& SGPressRecord::Released::operator=(Released&& other) noexcept {
    if (this != &other) {
        // The references held so far are given back before the list is overwritten, or those items
        // would leak.
        for (SGMenuItem* item : items) {
            item->release();
        }
        pressed = other.pressed;
        screen = other.screen;
        screenGone = other.screenGone;
        pressedItems = other.pressedItems;
        heardBy = other.heardBy;
        items = std::move(other.items);
        other.items.clear();
    }
    return *this;
}

SGPressRecord::Released::~Released() {
    for (SGMenuItem* item : items) {
        item->release();
    }
}

SGPressRecord& SGPressRecord::shared() {
    // Never destroyed: items that outlive static destruction still forget themselves here.
    static SGPressRecord* const record = new SGPressRecord();
    return *record;
}

SGPressRecord::Press* SGPressRecord::find(const Holder& holder) {
    for (Press& press : m_presses) {
        if (press.holder == holder) {
            return &press;
        }
    }
    return nullptr;
}

const SGPressRecord::Press* SGPressRecord::find(const Holder& holder) const {
    for (const Press& press : m_presses) {
        if (press.holder == holder) {
            return &press;
        }
    }
    return nullptr;
}

void SGPressRecord::press(const Holder& holder, SGNode* screen, SGMenuItem* item) {
    Press* press = find(holder);
    if (press == nullptr) {
        m_presses.push_back(Press{holder, screen, false, false, 0, {}});
        press = &m_presses.back();
    }
    if (item == nullptr ||
        std::find(press->items.begin(), press->items.end(), item) != press->items.end()) {
        return;
    }
    // Both answers are taken before the item is added, since afterwards this holder would count
    // too. If a highlight holds the item and a key joins, first is false and starts is true, so
    // only pressStarted is called; a finger joining next causes no call.
    const bool first = holderCount(item) == 0;
    const bool starts = acts(holder.source) && !heldToAct(item);
    press->items.push_back(item);
    press->pressedItems = true;
    if (!first && !starts) {
        return;
    }
    // The press callbacks may change the record; the item lives through them.
    item->retain();
    if (first) {
        item->selected();
    }
    // The selected callback may have let go of the item again, and then no press is left to start.
    if (starts && holderCount(item) > 0) {
        item->pressStarted();
    }
    item->release();
}

void SGPressRecord::hear(const Holder& holder, std::uint64_t listener) {
    if (Press* press = find(holder)) {
        press->heardBy = listener;
    }
}

SGPressRecord::Released SGPressRecord::release(const Holder& holder) {
    Released released;
    const auto found = std::find_if(m_presses.begin(), m_presses.end(),
                                    [&holder](const Press& press) { return press.holder == holder; });
    if (found == m_presses.end()) {
        return released;
    }
    released.pressed = true;
    released.screen = found->screen;
    released.screenGone = found->screenGone;
    released.pressedItems = found->pressedItems;
    released.heardBy = found->heardBy;
    const bool acting = acts(found->holder.source);
    // Taken out before the erase, which destroys the entry and makes the iterator invalid.
    const std::vector<SGMenuItem*> held = std::move(found->items);
    m_presses.erase(found);
    // Which items this release acts on is settled before any release callback may press again.
    for (SGMenuItem* item : held) {
        item->retain();
        // This press is already erased, so only other holders are asked about. If a key and a
        // finger hold the item, the first to let go hands back nothing and the second hands back
        // the item. A remaining highlight does not stop the item from being handed back, though it
        // keeps it selected.
        if (acting && !heldToAct(item)) {
            // A second reference, given back by the result's destructor; the first covers only the
            // callbacks below.
            item->retain();
            released.items.push_back(item);
        }
    }
    unselectUnheld(held);
    for (SGMenuItem* item : held) {
        item->release();
    }
    return released;
}

void SGPressRecord::screenGone(SGNode* screen) {
    if (screen == nullptr) {
        return;
    }
    std::vector<SGMenuItem*> let;
    for (Press& press : m_presses) {
        if (press.screenGone || !isInside(press.screen, screen)) {
            continue;
        }
        // The pointer is cleared because the node may be destroyed later; the flag tells this
        // press from one that had no screen to begin with.
        press.screen = nullptr;
        press.screenGone = true;
        let.insert(let.end(), press.items.begin(), press.items.end());
        press.items.clear();
    }
    // An item held by two presses is listed twice, so it is retained twice here and released twice
    // below.
    for (SGMenuItem* item : let) {
        item->retain();
    }
    unselectUnheld(let);
    for (SGMenuItem* item : let) {
        item->release();
    }
}

void SGPressRecord::releaseItem(SGMenuItem* item) {
    bool held = false;
    for (Press& press : m_presses) {
        // One erase per press is enough, as press refuses to add an item the holder already has.
        const auto at = std::find(press.items.begin(), press.items.end(), item);
        if (at != press.items.end()) {
            press.items.erase(at);
            held = true;
        }
    }
    dropEmptyItemHolds();
    if (held) {
        item->retain();
        unselectUnheld({item});
        item->release();
    }
}

void SGPressRecord::forgetItem(SGMenuItem* item) {
    // Runs from the item's destructor, so it only removes pointers. Key and finger entries stay
    // with an empty list, and their later release still reports a press.
    for (Press& press : m_presses) {
        press.items.erase(std::remove(press.items.begin(), press.items.end(), item), press.items.end());
    }
    dropEmptyItemHolds();
}

void SGPressRecord::dropEmptyItemHolds() {
    m_presses.erase(std::remove_if(m_presses.begin(), m_presses.end(),
                                   [](const Press& press) {
                                       // Other sources keep their empty entries until their own
                                       // holder releases them.
                                       return press.items.empty() && (press.holder.source == Source::Highlight ||
                                                                      press.holder.source == Source::Emulation);
                                   }),
                    m_presses.end());
}

void SGPressRecord::unselectUnheld(const std::vector<SGMenuItem*>& items) {
    for (std::size_t at = 0; at < items.size(); ++at) {
        SGMenuItem* item = items[at];
        // Once per item, however many of the presses held it.
        if (std::find(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(at), item) !=
            items.begin() + static_cast<std::ptrdiff_t>(at)) {
            continue;
        }
        // Counted afresh for each item, so one that an earlier callback pressed again stays
        // selected.
        if (holderCount(item) == 0) {
            item->unselected();
        }
    }
}

// The caller's own press is not excluded: press asks before adding the item, and release asks
// after erasing the entry.
bool SGPressRecord::heldToAct(const SGMenuItem* item) const {
    for (const Press& press : m_presses) {
        if (acts(press.holder.source) &&
            std::find(press.items.begin(), press.items.end(), item) != press.items.end()) {
            return true;
        }
    }
    return false;
}

bool SGPressRecord::acts(Source source) {
    return source != Source::Highlight && source != Source::Resting;
}

bool SGPressRecord::holds(const Holder& holder) const {
    return find(holder) != nullptr;
}

std::size_t SGPressRecord::holderCount(const SGMenuItem* item) const {
    std::size_t count = 0;
    for (const Press& press : m_presses) {
        count += static_cast<std::size_t>(std::count(press.items.begin(), press.items.end(), item));
    }
    return count;
}

std::vector<SGPressRecord::Holder> SGPressRecord::holders(Source source) const {
    // Returns copies in the order the presses were added, so a caller can release them while going
    // through the list.
    std::vector<Holder> found;
    for (const Press& press : m_presses) {
        if (press.holder.source == source) {
            found.push_back(press.holder);
        }
    }
    return found;
}

SGNode* SGPressRecord::screenOf(const Holder& holder) const {
    const Press* press = find(holder);
    return press != nullptr ? press->screen : nullptr;
}

} // namespace sg
