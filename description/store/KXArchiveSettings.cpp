/*
 * Keeps one key text and one mask for the whole process, each in a function-local static that
 * starts from its default on first use. The getters return references to that live state, so a
 * later setter or restoreDefaults shows through a reference a caller already holds.
 */
#include "description/store/KXArchiveSettings.h"

namespace {

// Chosen once for this project; the derived password has no zero byte.
const char* const kDefaultKeyText = "qztFNpXbob19Ejs1Fw5FHdDBuyZTStN6";
const KXArchiveSettings::Mask kDefaultMask = {0xba, 0x64, 0xef, 0x99, 0xb2, 0xd4, 0x0a, 0xac};

std::string& currentKeyText()
{
    static std::string text = kDefaultKeyText;
    return text;
}

KXArchiveSettings::Mask& currentMask()
{
    static KXArchiveSettings::Mask mask = kDefaultMask;
    return mask;
}

} // namespace

const std::string& KXArchiveSettings::keyText()
{
    return currentKeyText();
}

void KXArchiveSettings::setKeyText(const std::string& keyText)
{
    currentKeyText() = keyText;
}

const KXArchiveSettings::Mask& KXArchiveSettings::mask()
{
    return currentMask();
}

void KXArchiveSettings::setMask(const Mask& mask)
{
    currentMask() = mask;
}

void KXArchiveSettings::restoreDefaults()
{
    currentKeyText() = kDefaultKeyText;
    currentMask() = kDefaultMask;
}
