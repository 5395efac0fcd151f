#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sg {

class SGMenuItem;
class SGNode;

// Who holds each press: every key, controller button, finger, key highlight and animated press that
// went down, with the screen it acted on, who heard it (a key's listener) and the menu items it
// pressed. An item is selected when its first holder arrives and unselected when its last holder
// leaves. The record never activates: it hands each release the items that release acts on, and the
// caller activates them. One press of an item acts once: however many holders hold it together,
// only the release of the last of them acts on it (the highlight's hold and a resting finger's
// aside: they only point, and neither act nor keep others from acting). A press stays recorded
// until its own holder ends it (the highlight's and an animated press also end with their item); a
// screen or an item that goes only takes its items away. Items and screens are not retained while
// recorded: a destroyed item is forgotten (SGMenuItem's destructor) and a screen that goes marks
// its presses gone. One record per process (shared); main thread only.
class SGPressRecord {
public:
    // HighlightKey: one press key's hold of the highlighted button (Return, Space, a controller's A),
    // each key's own. Resting: a finger that its menu stopped following for a newer one while it
    // rested on an item; it keeps the item pressed until it lifts, and its end acts on nothing.
    enum class Source { Key, Touch, Highlight, Emulation, HighlightKey, Resting };
    struct Holder {
        Source source = Source::Key;
        std::int64_t id = 0;
        // What the press belongs to beside its id: a finger's menu, so that one finger followed by
        // two menus holds two presses, each let go by its own menu; null for the other sources.
        const void* owner = nullptr;
        bool operator==(const Holder& other) const {
            return source == other.source && id == other.id && owner == other.owner;
        }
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
        // The press went down on items (some may have let go since).
        bool pressedItems = false;
        // Who heard the press as it went down (hear); 0 when nobody did.
        std::uint64_t heardBy = 0;
        // The items this release acts on: those the press still held and was the last holder of.
        // An item another key, finger or animated press still holds is not among them: that
        // holder's release acts on it.
        std::vector<SGMenuItem*> items;
    };

    static SGPressRecord& shared();

    // Records the holder's press on the screen. A holder already recorded keeps its first screen;
    // an item given is pressed by the holder too, and selected when it is the item's first holder;
    // told pressStarted when the holder is the first of its holders whose release will act on it.
    void press(const Holder& holder, SGNode* screen, SGMenuItem* item = nullptr);
    // The listener (a number of the caller's, never 0) heard the holder's recorded press as it went
    // down: its release may act for that listener alone. A press nobody heard acts nowhere at its
    // release. Nothing for a holder not recorded.
    void hear(const Holder& holder, std::uint64_t listener);
    // Takes the holder's press out: the items it was the last holder of are unselected; nothing is
    // activated. A highlight's or a resting finger's release acts on nothing. An empty result for a holder that held
    // nothing.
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
        std::uint64_t heardBy = 0;
        std::vector<SGMenuItem*> items;
    };

    Press* find(const Holder& holder);
    const Press* find(const Holder& holder) const;
    // A highlight or an animated press holds nothing but its item: once that item is gone, so is it.
    void dropEmptyItemHolds();
    // Unselects, outside the record's iteration, the items of the list that nobody holds any more.
    void unselectUnheld(const std::vector<SGMenuItem*>& items);
    // A holder that acts (neither the highlight nor a resting finger) holds the item: its release
    // will act on it.
    bool heldToAct(const SGMenuItem* item) const;
    // The holder's release may act: every source but the highlight and a resting finger.
    static bool acts(Source source);

    std::vector<Press> m_presses;
};

} // namespace sg
