#pragma once

#include <string>

namespace sg {
class SGObject;
}

// The "Event" text of a control-driven component split into kind, control name and mode ("kButton-Jump-0"),
// and the test that a control's press or release counts for it. Stateless; main thread only.
class KXComponentControlEvent {
public:
    KXComponentControlEvent() = default;
    // Up to three fields separated by '-'; the mode is the third field, or the second when there is
    // no third.
    explicit KXComponentControlEvent(const std::string& text);

    const std::string& kind() const { return m_kind; }
    const std::string& controlName() const { return m_controlName; }
    const std::string& mode() const { return m_mode; }

    // True when the sender is a node whose model holder holds a control button, switch button or swipe
    // control model (exact class) named as this event's control; a null sender or one without a model
    // never counts.
    bool accepts(sg::SGObject* sender) const;

private:
    std::string m_kind;
    std::string m_controlName;
    std::string m_mode;
};
