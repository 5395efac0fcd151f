#pragma once

#include <string>

// Where a shared score goes: the shell's share sheet, or a stand-in. The message is plain text.
class KXShareSink {
public:
    virtual ~KXShareSink() = default;
    virtual void scheduleOpenShareWidget(const std::string& message) = 0;
};
