/*
 * Logs each alert and leaves its answer to the scheduler's main-thread queue.
 */
#include "player/services/KXLogAlertPresenter.h"

#include <utility>

#include "description/store/PlayerLog.h"
#include "engine/director/SGDirector.h"
#include "engine/scheduling/SGScheduler.h"

void KXLogAlertPresenter::show(const std::string& title, const std::string& message,
                               const std::string& cancelButton, const std::string& /*otherButton*/,
                               std::function<void(int buttonIndex)> clicked)
{
    playerLog("alert %s: %s (answered: %s)", title.c_str(), message.c_str(), cancelButton.c_str());
    // Posting lets show return before the answer arrives; clicked is moved into the task because
    // it must outlive this call.
    sg::SGDirector::sharedDirector()->getScheduler()->postToMainThread([clicked = std::move(clicked)]() {
        if (clicked) {
            clicked(0);
        }
    });
}
