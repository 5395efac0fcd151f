#include "app/ShellAlertPresenter.h"

#include <string>
#include <utility>

#include "app/ShellLog.h"
#include "audio/engine/AudioEngine.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"

namespace kx {

ShellAlertPresenter::ShellAlertPresenter(bool headless) : m_headless(headless) {}

ShellAlertPresenter::~ShellAlertPresenter() = default;

void ShellAlertPresenter::show(const std::string& title, const std::string& message,
                               const std::string& cancelButton, const std::string& otherButton,
                               std::function<void(int buttonIndex)> clicked) {
    // The game's texts may hold line breaks and other control bytes: the log's writer escapes them.
    shellLog("alert " + title + ": " + message);
    ++m_openings;
    m_open = std::make_unique<OpenAlert>(
        OpenAlert{AlertPanel(title, message, cancelButton, otherButton), cancelButton, otherButton, std::move(clicked)});
    layOut();
    holdGamePaused();
}

void ShellAlertPresenter::holdGamePaused() {
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    if (m_open) {
        if (!director->isPaused()) {
            director->pause();
            m_pausedDirector = true;
        }
        // Every sound playing, again each frame: a trip to the foreground resumes them.
        sg::experimental::AudioEngine::pauseAll();
        m_heldSounds = true;
    } else {
        resumeHeldSounds();
    }
}

void ShellAlertPresenter::resumeHeldSounds() {
    // With the frames: an answer given while inactive leaves them paused until the player is active.
    if (m_heldSounds && !sg::SGDirector::sharedDirector()->isPaused()) {
        m_heldSounds = false;
        sg::experimental::AudioEngine::resumeAll();
    }
}

void ShellAlertPresenter::scriptedAnswer(int buttonIndex) {
    if (m_answersToCome > 0) {
        --m_answersToCome;
    }
    m_answers.push_back(buttonIndex);
    update();
}

void ShellAlertPresenter::update() {
    if (!m_open) {
        return;
    }
    if (!m_answers.empty()) {
        const int buttonIndex = m_answers.front();
        m_answers.pop_front();
        answer(buttonIndex);
    } else if (m_headless && m_answersToCome == 0) {
        answer(AlertPanel::kCancel);
    }
}

bool ShellAlertPresenter::pressKey(int keyCode) {
    if (!m_open) {
        return false;
    }
    const int buttonIndex = AlertPanel::answerForKey(keyCode);
    if (buttonIndex != AlertPanel::kNoAnswer) {
        answer(buttonIndex);
    }
    return true;
}

bool ShellAlertPresenter::pressAt(const sg::SGPoint& point) {
    if (!m_open) {
        return false;
    }
    // The layout of the window as it is now, which the player sees.
    layOut();
    const int buttonIndex = m_open->panel.answerForPress(point);
    if (buttonIndex != AlertPanel::kNoAnswer) {
        answer(buttonIndex);
    }
    return true;
}

void ShellAlertPresenter::layOut() {
    const sg::SGDirector* director = sg::SGDirector::sharedDirector();
    const sg::SGEGLView* view = director->getOpenGLView();
    // Nothing happens while the view keeps its size.
    m_open->panel.layOut(director->getVisibleOrigin(), director->getVisibleSize(), view ? view->getScaleX() : 1.0f);
}

void ShellAlertPresenter::draw() {
    if (!m_open) {
        return;
    }
    layOut();
    m_view.draw(m_open->panel);
}

void ShellAlertPresenter::answer(int buttonIndex) {
    std::unique_ptr<OpenAlert> open = std::move(m_open);
    shellLog("alert answered: " + (buttonIndex == 1 ? open->otherButton : open->cancelButton));
    // While inactive the director stays paused: becoming active resumes it.
    if (m_pausedDirector) {
        m_pausedDirector = false;
        if (!m_isActive || m_isActive()) {
            sg::SGDirector::sharedDirector()->resume();
        }
    }
    resumeHeldSounds();
    if (open->clicked) {
        open->clicked(buttonIndex);
    }
}

} // namespace kx
