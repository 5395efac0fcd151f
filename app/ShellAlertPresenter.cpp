#include "app/ShellAlertPresenter.h"

#include <utility>

#include "app/AlertDialog.h"
#include "description/store/PlayerLog.h"
#include "engine/director/SGDirector.h"

namespace kx {

ShellAlertPresenter::ShellAlertPresenter(std::unique_ptr<AlertDialog> dialog) : m_dialog(std::move(dialog)) {}

ShellAlertPresenter::~ShellAlertPresenter() = default;

void ShellAlertPresenter::show(const std::string& title, const std::string& message,
                               const std::string& cancelButton, const std::string& otherButton,
                               std::function<void(int buttonIndex)> clicked) {
    playerLog("alert %s: %s", title.c_str(), message.c_str());
    m_open = std::make_unique<OpenAlert>(OpenAlert{title, message, cancelButton, otherButton, std::move(clicked)});
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    if (!m_pausedDirector && !director->isPaused()) {
        director->pause();
        m_pausedDirector = true;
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
    if (m_dialog) {
        answer(m_dialog->run(m_open->title, m_open->message, m_open->cancelButton, m_open->otherButton));
    } else if (!m_answers.empty()) {
        const int buttonIndex = m_answers.front();
        m_answers.pop_front();
        answer(buttonIndex);
    } else if (m_answersToCome == 0) {
        answer(0);
    }
}

void ShellAlertPresenter::answer(int buttonIndex) {
    std::unique_ptr<OpenAlert> open = std::move(m_open);
    playerLog("alert answered: %s", buttonIndex == 1 ? open->otherButton.c_str() : open->cancelButton.c_str());
    if (m_pausedDirector) {
        m_pausedDirector = false;
        sg::SGDirector::sharedDirector()->resume();
    }
    if (open->clicked) {
        open->clicked(buttonIndex);
    }
}

} // namespace kx
