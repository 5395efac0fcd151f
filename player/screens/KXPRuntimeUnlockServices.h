#pragma once

#include <cstdint>
#include <string>

#include "description/models/objects/KXUnlockServices.h"

// The runtime's answers to an unlocker built with a screen: character unlocks and saving through
// the settings controller, lock states by name, the start section of the interface values and the
// next section of the screens controller (the one the lock buttons lead to).
class KXPRuntimeUnlockServices : public KXUnlockServices {
public:
    void unlockCharacter(int index) override;
    void saveProgress() override;
    std::uint32_t startSectionId() override;
    // The screens controller's next section: 0 for 0, for an unknown section and for the last one.
    std::uint32_t nextSectionId(std::uint32_t sectionId) override;
    void unlockName(const std::string& name) override;
};
