#include "app/AlertPanel.h"

#include <algorithm>
#include <cmath>

#include "app/AlertGlyphs.h"
#include "app/KeyMap.h"

namespace kx {

namespace {

// Sizes in design units at scale 1.
constexpr float kMargin = 20.0f;
constexpr float kMaxWidth = 760.0f;
constexpr float kPadding = 24.0f;
constexpr float kGap = 20.0f;
constexpr float kButtonWidth = 200.0f;
constexpr float kButtonHeight = 60.0f;
constexpr float kReferenceSide = 640.0f;

} // namespace

AlertPanel::AlertPanel(const std::string& title, const std::string& message, const std::string& cancelButton,
                       const std::string& otherButton)
    : m_title(printable(title)),
      m_message(message),
      m_cancelButton(printable(cancelButton)),
      m_otherButton(printable(otherButton)) {}

float AlertPanel::characterWidth() const {
    return static_cast<float>(kAlertGlyphWidth) * m_scale;
}

float AlertPanel::lineHeight() const {
    return static_cast<float>(kAlertGlyphHeight) * m_scale;
}

void AlertPanel::layOut(const sg::SGPoint& visibleOrigin, const sg::SGSize& visibleSize) {
    m_visible = sg::SGRect(visibleOrigin.x, visibleOrigin.y, visibleSize.width, visibleSize.height);
    const float side = std::min(visibleSize.width, visibleSize.height);
    m_scale = side > 0.0f ? std::clamp(side / kReferenceSide, 0.25f, 4.0f) : 1.0f;
    const float s = m_scale;

    const float width = std::max(std::min(visibleSize.width - 2.0f * kMargin * s, kMaxWidth * s),
                                 2.0f * kButtonWidth * s + kGap * s + 2.0f * kPadding * s);
    const auto columns = static_cast<std::size_t>(std::max(1.0f, std::floor((width - 2.0f * kPadding * s) /
                                                                             characterWidth())));
    m_lines = wrap(m_message, columns);

    // Everything but the message's lines; as many lines as the rest of the visible height holds.
    const float fixed = 2.0f * kPadding * s + lineHeight() + 2.0f * kGap * s + kButtonHeight * s;
    const float room = visibleSize.height - 2.0f * kMargin * s - fixed;
    const auto fitting = static_cast<std::size_t>(std::max(1.0f, std::floor(room / lineHeight())));
    if (m_lines.size() > fitting) {
        m_lines.resize(fitting);
        std::string& last = m_lines.back();
        last = last.substr(0, columns > 3 ? std::min(last.size(), columns - 3) : 0) + "...";
    }

    const float height = fixed + static_cast<float>(m_lines.size()) * lineHeight();
    const float centreX = visibleOrigin.x + visibleSize.width / 2.0f;
    const float centreY = visibleOrigin.y + visibleSize.height / 2.0f;
    m_frame = sg::SGRect(centreX - width / 2.0f, centreY - height / 2.0f, width, height);
    const float buttonY = m_frame.getMinY() + kPadding * s;
    m_cancelRect = sg::SGRect(centreX - kGap * s / 2.0f - kButtonWidth * s, buttonY, kButtonWidth * s, kButtonHeight * s);
    m_otherRect = sg::SGRect(centreX + kGap * s / 2.0f, buttonY, kButtonWidth * s, kButtonHeight * s);
}

float AlertPanel::titleBottom() const {
    return m_frame.getMaxY() - kPadding * m_scale - lineHeight();
}

float AlertPanel::lineBottom(std::size_t index) const {
    return titleBottom() - kGap * m_scale - static_cast<float>(index + 1) * lineHeight();
}

sg::SGPoint AlertPanel::centredText(std::size_t length, float left, float width, float bottom) const {
    return sg::SGPoint(left + (width - static_cast<float>(length) * characterWidth()) / 2.0f, bottom);
}

int AlertPanel::answerForKey(int keyCode) {
    if (keyCode == KeyMap::kPadCentre || keyCode == KeyMap::kButtonA) {
        return kOther;
    }
    if (keyCode == KeyMap::kBack || keyCode == KeyMap::kButtonB) {
        return kCancel;
    }
    return kNoAnswer;
}

int AlertPanel::answerForPress(const sg::SGPoint& point) const {
    if (m_otherRect.containsPoint(point)) {
        return kOther;
    }
    if (m_cancelRect.containsPoint(point)) {
        return kCancel;
    }
    return kNoAnswer;
}

std::string AlertPanel::printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            out += '\n';
        } else if (byte == '\t' || byte == '\r') {
            out += ' ';
        } else if (byte >= static_cast<unsigned char>(kAlertFirstGlyph) &&
                   byte <= static_cast<unsigned char>(kAlertLastGlyph)) {
            out += static_cast<char>(byte);
        } else if ((byte & 0xC0) != 0x80) {
            // Control bytes and the lead byte of a UTF-8 sequence; its continuation bytes add nothing.
            out += '?';
        }
    }
    return out;
}

std::vector<std::string> AlertPanel::wrap(const std::string& text, std::size_t width) {
    width = std::max<std::size_t>(width, 1);
    std::vector<std::string> lines;
    const std::string clean = printable(text);
    std::size_t start = 0;
    while (start <= clean.size()) {
        const std::size_t end = std::min(clean.find('\n', start), clean.size());
        std::string paragraph = clean.substr(start, end - start);
        std::string line;
        std::size_t at = 0;
        while (at < paragraph.size()) {
            const std::size_t space = std::min(paragraph.find(' ', at), paragraph.size());
            std::string word = paragraph.substr(at, space - at);
            at = space + 1;
            // A word longer than a line fills lines of its own.
            while (word.size() > width) {
                if (!line.empty()) {
                    lines.push_back(line);
                    line.clear();
                }
                lines.push_back(word.substr(0, width));
                word.erase(0, width);
            }
            if (line.empty()) {
                line = word;
            } else if (line.size() + 1 + word.size() <= width) {
                line += ' ' + word;
            } else {
                lines.push_back(line);
                line = word;
            }
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace kx
