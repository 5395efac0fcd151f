#pragma once

#include <functional>
#include <string>

// Shows a two-button alert. clicked runs once on the main thread with the index of the button
// chosen: 0 the cancel button, 1 the other one.
class KXAlertPresenter {
public:
    virtual ~KXAlertPresenter() = default;
    virtual void show(const std::string& title, const std::string& message, const std::string& cancelButton,
                      const std::string& otherButton, std::function<void(int buttonIndex)> clicked) = 0;
};
