#pragma once

#include <cstdint>

// The receiver of one leaderboard view's or one alert's answer; a new one is made for each. An alert's
// delegate passes the chosen button to the services with the alert's number, so an answer to a
// replaced alert is dropped there. Main thread only.
class KXServicesDelegate {
public:
    // A delegate for a leaderboard view (no alert number).
    KXServicesDelegate() = default;
    explicit KXServicesDelegate(std::uint64_t alert)
        : m_alert(alert)
    {
    }

    // The alert's button: 0 cancel, 1 the other one.
    void alertViewClickedButtonAtIndex(int buttonIndex) const;
    // The leaderboard view closed; the game service has dismissed it already.
    void leaderboardViewControllerDidFinish() const {}

private:
    std::uint64_t m_alert = 0;
};
