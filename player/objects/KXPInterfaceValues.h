#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The live values that interface objects show and that other parts of the runtime keep: the score
// store's entries, the settings controller's characters, the start section and the loading progress.
// The default source reads the score store, the settings controller and the model store; the start
// section is 0 until the screens install a source that knows it.
// Main thread only.
class KXPInterfaceValues {
public:
    // One score field of an entry: the running session, the best and the total.
    struct Figures {
        double current = 0.0;
        double best = 0.0;
        double total = 0.0;
    };
    // The three score fields of one entry of the score store.
    struct Entry {
        Figures distance;
        Figures points;
        Figures coins;
    };

    virtual ~KXPInterfaceValues() = default;

    // The current scene's entry.
    virtual Entry currentEntry() const;
    // The entry of a scene name (created empty when absent); the empty name is the global entry.
    virtual Entry entry(const std::string& sceneName) const;
    // Sums of the current values over every named entry.
    virtual double sessionDistance() const;
    virtual double sessionPoints() const;
    virtual double sessionCoins() const;
    // Entries of the character map, and those marked unlocked.
    virtual std::size_t characterCount() const;
    virtual std::size_t unlockedCharacterCount() const;
    // Id of the level section a new game starts at.
    virtual std::uint32_t startSectionId() const;
    // Percent of the game description loaded.
    virtual std::uint64_t loadingProgress() const;

    // The installed source, or the default one; never null.
    static KXPInterfaceValues* shared();
    // Installs a source (not owned); null goes back to the default.
    static void setShared(KXPInterfaceValues* values);
};
