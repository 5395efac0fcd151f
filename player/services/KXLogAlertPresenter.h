#pragma once

#include "player/services/KXAlertPresenter.h"

// The alert stand-in of this platform, which has no dialog of its own: logs the alert and answers
// with the cancel button on the next pass of the main-thread queue.
class KXLogAlertPresenter : public KXAlertPresenter {
public:
    void show(const std::string& title, const std::string& message, const std::string& cancelButton,
              const std::string& otherButton, std::function<void(int buttonIndex)> clicked) override;
};
