#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "player/services/KXAlertPresenter.h"

namespace kx {

class AlertDialog;

// The runtime's alerts in the shell. An alert is logged and stays open until it is answered between
// two frames (update): in a window by the modal dialog, headless by the input script's next
// alert-answer line, or "Cancel" when the script has no answer left. The game is paused (the
// director's pause, so the frame after it sees no time gap) while an alert is open; touches and
// keys are the dialog's meanwhile. A second alert replaces one still open. Main thread only.
class ShellAlertPresenter : public KXAlertPresenter {
public:
    // dialog: the window's dialog; null headless.
    explicit ShellAlertPresenter(std::unique_ptr<AlertDialog> dialog);
    ~ShellAlertPresenter() override;

    // The number of alert-answer lines the input script holds.
    void setScriptedAnswers(int count) { m_answersToCome = count; }
    // An alert-answer line: answers the open alert, or the next one shown.
    void scriptedAnswer(int buttonIndex);

    void show(const std::string& title, const std::string& message, const std::string& cancelButton,
              const std::string& otherButton, std::function<void(int buttonIndex)> clicked) override;
    // Answers the open alert when an answer is at hand (the dialog, a scripted answer, or Cancel
    // when the script has none left); otherwise it stays open.
    void update();
    bool isOpen() const { return static_cast<bool>(m_open); }

private:
    struct OpenAlert {
        std::string title;
        std::string message;
        std::string cancelButton;
        std::string otherButton;
        std::function<void(int buttonIndex)> clicked;
    };

    void answer(int buttonIndex);

    std::unique_ptr<AlertDialog> m_dialog;
    std::unique_ptr<OpenAlert> m_open;
    std::deque<int> m_answers;
    int m_answersToCome = 0;
    // Whether the open alert paused the director (it was running before).
    bool m_pausedDirector = false;
};

} // namespace kx
