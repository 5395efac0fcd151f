#include "description/models/objects/KXModelObjectButtonSoundControl.h"

#include "description/attributes/KXAttributeSprite.h"
#include "description/models/KXModelHelpers.h"

namespace {

const char* const kSoundOn = "Sound is ON";
const char* const kSoundOff = "Sound is OFF";

} // namespace

KXModelObjectButtonSoundControl::KXModelObjectButtonSoundControl(const std::string& name)
    : KXModelObjectButton(name)
{
    if (m_image != nullptr) {
        m_image->setName(kSoundOn, true);
    }
    if (m_imageSelected != nullptr) {
        m_imageSelected->setName(kSoundOff, true);
    }
}

KXModelObjectButtonSoundControl::KXModelObjectButtonSoundControl(const KXModelObjectButtonSoundControl& source)
    : KXModelObjectButton(source)
{
    kxRebindAs(*this, m_image, kSoundOn);
    kxRebindAs(*this, m_imageSelected, kSoundOff);
}
