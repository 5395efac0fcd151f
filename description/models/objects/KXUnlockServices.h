#pragma once

#include <cstdint>
#include <string>

// What an unlocker object needs of the saved progress and of the screens while a screen is built;
// the runtime supplies it.
class KXUnlockServices {
public:
    virtual ~KXUnlockServices() = default;

    // Marks the character of that index (its place among the character assets) unlocked.
    virtual void unlockCharacter(int index) = 0;
    // Writes the saved progress now.
    virtual void saveProgress() = 0;
    // The level section the current world starts at; 0 when none is chosen.
    virtual std::uint32_t startSectionId() = 0;
    // The section after that one in the same world; 0 for 0 or when none follows.
    virtual std::uint32_t nextSectionId(std::uint32_t sectionId) = 0;
    // Sets the lock state of that name to unlocked (a name never asked for is created first).
    virtual void unlockName(const std::string& name) = 0;
};
