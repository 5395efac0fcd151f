#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sg {

class SGMenuItem;
class SGNode;

// Who holds each press: every key, controller button, finger, key highlight and animated press that
// went down, with the screen it acted on and the menu items it pressed. An item is selected when its
// first holder arrives and unselected when its last holder leaves; the record never activates: the
// caller does, for the release of a press that acted on that item. Items and screens are not
// retained while recorded: a destroyed item is forgotten (SGMenuItem's destructor) and a screen that
// goes marks its presses gone. One record per process (shared); main thread only.
class SGPressRecord {
public:
    enum class Source { Key, Touch, Highlight, Emulation };
    struct Holder {
        Source source = Source::Key;
        std::int64_t id = 0;
        bool operator==(const Holder& other) const { return source == other.source && id == other.id; }
    };

    // A press taken out of the record. Its items are retained until this goes, so the caller may
    // activate them after their release callbacks ran.
    class Released {
    public:
        Released() = default;
        Released(Released&& other) noexcept;
        Released& operator=(Released&& other) noexcept;
        Released(const Released&) = delete;
        Released& operator=(const Released&) = delete;
        ~Released();

        // The holder had a press.
        bool pressed = false;
        // The screen the press acted on; null, with screenGone, once that screen went.
        SGNode* screen = nullptr;
        bool screenGone = false;
        // The press went down on items (some may have let go since; those are not in items).
        bool pressedItems = false;
        std::vector<SGMenuItem*> items;
    };

    static SGPressRecord& shared();

    // Records the holder's press on the screen. A holder already recorded keeps its first screen;
    // an item given is pressed by the holder too, and selected when it is the item's first holder.
    void press(const Holder& holder, SGNode* screen, SGMenuItem* item = nullptr);
    // Takes the holder's press out: the items it was the last holder of are unselected; nothing is
    // activated. An empty result for a holder that held nothing.
    Released release(const Holder& holder);
    // A screen goes: every press that acted on it or on a node inside it lets go of its items (each
    // unselected when that was its last holder) and stays recorded as gone, so its release acts
    // nowhere.
    void screenGone(SGNode* screen);
    // Every hold on the item lets go (it left the stage), unselecting it when it was held.
    void releaseItem(SGMenuItem* item);
    // The item is destroyed: forgotten without a call.
    void forgetItem(SGMenuItem* item);

    bool holds(const Holder& holder) const;
    // How many holders press the item.
    std::size_t holderCount(const SGMenuItem* item) const;
    // The holders of one source, oldest first.
    std::vector<Holder> holders(Source source) const;
    // The screen the holder's press acted on (null when gone or not held).
    SGNode* screenOf(const Holder& holder) const;

private:
    struct Press {
        Holder holder;
        SGNode* screen = nullptr;
        bool screenGone = false;
        bool pressedItems = false;
        std::vector<SGMenuItem*> items;
    };

    Press* find(const Holder& holder);
    const Press* find(const Holder& holder) const;
    // A highlight or an animated press holds nothing but its item: once that item is gone, so is it.
    void dropEmptyItemHolds();
    // Unselects, outside the record's iteration, the items of the list that nobody holds any more.
    void unselectUnheld(const std::vector<SGMenuItem*>& items);

    std::vector<Press> m_presses;
};

} // namespace sg
