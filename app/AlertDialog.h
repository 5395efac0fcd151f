#pragma once

#include <string>

namespace kx {

// A modal two-button dialog of the desktop. Blocks until the user answers.
class AlertDialog {
public:
    virtual ~AlertDialog() = default;
    // The index of the button chosen: 0 the cancel button, 1 the other one. Closing the dialog
    // without a choice, or a dialog that cannot be shown, counts as the cancel button.
    virtual int run(const std::string& title, const std::string& message, const std::string& cancelButton,
                    const std::string& otherButton) = 0;
};

} // namespace kx
