#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/AlertPanel.h"
#include "app/AlertPanelView.h"
#include "engine/math/SGPoint.h"
#include "player/services/KXAlertPresenter.h"

namespace kx {

// The runtime's alerts in the shell: a modal panel drawn over the game in its own window (in a
// window and headless alike), with the game paused under it (the director's pause, so the frame
// after it sees no time gap, and the audio engine's sounds, which resume with the frames after the
// answer; those paused by their owners meanwhile stay so) while the frames go on. An alert is logged and stays open until it is
// answered between two frames: by a key (Return is OK, Escape Cancel), by a press on one of its
// buttons, or by the input script's next alert-answer line; headless, by "Cancel" when the script
// has no alert-answer line left. The shell decides which touches and keys are the panel's
// (ShellInputGate). A second alert replaces one still open. An answer given while the application
// is not active leaves the game paused: becoming active resumes it. An alert still open when the
// player ends is dropped without an answer. Main thread only.
class ShellAlertPresenter : public KXAlertPresenter {
public:
    // headless: no one but the script can answer, so an alert without a scripted answer to come is
    // answered "Cancel".
    explicit ShellAlertPresenter(bool headless);
    ~ShellAlertPresenter() override;

    // Whether the application is active; without it, always.
    void setActivityQuery(std::function<bool()> isActive) { m_isActive = std::move(isActive); }
    // Alerts shown so far: a change tells that a panel opened since the last look.
    unsigned openings() const { return m_openings; }

    // The number of alert-answer lines the input script holds.
    void setScriptedAnswers(int count) { m_answersToCome = count; }
    // An alert-answer line: answers the open alert, or the next one shown.
    void scriptedAnswer(int buttonIndex);

    void show(const std::string& title, const std::string& message, const std::string& cancelButton,
              const std::string& otherButton, std::function<void(int buttonIndex)> clicked) override;
    // Answers the open alert from a scripted answer at hand, or headless "Cancel" when the script has
    // none left; otherwise it stays open.
    void update();
    bool isOpen() const { return static_cast<bool>(m_open); }

    // A key going down, by its keypad code: answers the open alert when the key is one of its
    // answers. True when an alert was open (the key is the panel's, answer or not).
    bool pressKey(int keyCode);
    // A touch beginning at a point in design units: answers the open alert when it is on one of its
    // buttons. True when an alert was open.
    bool pressAt(const sg::SGPoint& point);
    // Pauses the game and its sounds again while an alert is open (becoming active resumes the
    // director); once none is, resumes the sounds it held when the director runs: before each frame.
    void holdGamePaused();
    // Draws the open alert over the frame drawn last, laid out in the director's visible area.
    void draw();
    // The open alert's panel as drawn last; null when none is open.
    const AlertPanel* panel() const { return m_open ? &m_open->panel : nullptr; }

private:
    struct OpenAlert {
        AlertPanel panel;
        std::string cancelButton;
        std::string otherButton;
        std::function<void(int buttonIndex)> clicked;
    };

    void layOut();
    void answer(int buttonIndex);
    // The sounds an alert held, resumed once none is open and the director runs.
    void resumeHeldSounds();

    bool m_headless;
    std::unique_ptr<OpenAlert> m_open;
    AlertPanelView m_view;
    std::deque<int> m_answers;
    int m_answersToCome = 0;
    // Whether the open alert paused the director (it was running before).
    bool m_pausedDirector = false;
    // Whether an alert paused the audio engine's sounds and they wait to resume with the frames.
    bool m_heldSounds = false;
    unsigned m_openings = 0;
    std::function<bool()> m_isActive;
};

} // namespace kx
