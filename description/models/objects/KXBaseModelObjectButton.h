#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObjectImage.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeKey;
class KXAttributeSound;
class KXAttributeSprite;
class KXAttributeStringList;
class KXModelSound;

// Attributes of every button model: the pressed picture, the key by which screens bind a handler
// ("Action"), the showing interval, the back-to targets, sounds, touch blocking, a keyboard key and
// the animated press. Keeps the showing-interval counter in memory only (never stored or copied).
class KXBaseModelObjectButton : public KXModelObjectImage {
public:
    // "Image Selected" right after "Image"; the others after "Stick To Edge"; counter 0, not used.
    explicit KXBaseModelObjectButton(const std::string& name);
    // The image copy; members re-bound by name and exact class; counter 0, not used.
    KXBaseModelObjectButton(const KXBaseModelObjectButton& source);

    std::shared_ptr<KXModelSpriteContainer> imageSelected() const;
    std::shared_ptr<KXModelSound> clickSound() const;
    std::shared_ptr<KXModelSound> releaseSound() const;
    const std::string& action() const;
    float interval() const;
    bool blockTouch() const;
    int keyboardKey() const;
    float touchEmulation() const;
    const std::string& backTo() const;
    const std::string& backToWorldKey() const;

    // The world to return to: "Back To World" when set; else "Back To" when a world node's world has
    // that "Key"; else empty.
    std::string backToWorld() const;
    // The interface screen to return to: "Back To" when "Back To World" is set; else "Back To" when an
    // interface node's screen has that "Key"; else empty.
    std::string backToUi() const;

    // After loading: the counter := "Interval" truncated (saturated); not used.
    void resetInterval();
    // Before each build attempt: one less (stopping at the int minimum); not used.
    void countIntervalShowing();
    // The runtime button was activated with a non-zero "Interval".
    void markIntervalUsed();
    // Whether the button is built at this attempt (see the interval rule in the source).
    bool isIntervalDue() const;
    int intervalCounter() const { return m_intervalCounter; }
    bool intervalUsed() const { return m_intervalUsed; }

    // "Touch Emulation" plus its curve of exactly that state at that time (0 without one) >= 0.5.
    bool isTouchEmulationPressed(std::int32_t state, float time) const;

protected:
    KXAttributeSprite* m_imageSelected = nullptr;
    KXAttributeStringList* m_action = nullptr;
    KXAttributeFloat* m_interval = nullptr;
    KXAttributeStringList* m_backTo = nullptr;
    KXAttributeStringList* m_backToWorld = nullptr;
    KXAttributeSound* m_clickSound = nullptr;
    KXAttributeSound* m_releaseSound = nullptr;
    KXAttributeBool* m_blockTouch = nullptr;
    KXAttributeKey* m_keyboardKey = nullptr;
    KXAttributeFloat* m_touchEmulation = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectButton>& attributeTable();

    int m_intervalCounter = 0;
    bool m_intervalUsed = false;
};
