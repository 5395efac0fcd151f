#pragma once

#include <cstdint>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObject.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

namespace sg {
class SGLabelBMFont;
}

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeInt;
class KXAttributeSize;
class KXAttributeString;
class KXAttributeStringList;

// Attributes of a text label drawn with a bitmap-font model: a fixed text, the start section's name,
// a score, the loading percentage or a count of characters ("Action"). Its default size is
// "Calculated Size"; it shows no image and has no collision shape.
class KXBaseModelObjectLabel : public KXModelObject {
public:
    // Horizontal placement of the text: 0 left, 1 centre, 2 right.
    enum Alignment : int { AlignmentLeft = 0, AlignmentCentre = 1, AlignmentRight = 2 };

    explicit KXBaseModelObjectLabel(const std::string& name);
    KXBaseModelObjectLabel(const KXBaseModelObjectLabel& source);

    // "Calculated Size", whatever the time.
    sg::SGSize defaultSize(float time) const override;

    const std::string& action() const;
    const std::string& world() const;
    const std::string& scoreType() const;
    const std::string& amount() const;
    int scoreModifier() const;
    const std::string& text() const;
    float tracking() const;
    bool stickToEdge() const;
    float autohide() const;
    // "Font" as an unsigned decimal number; 0 when it is no number.
    std::uint32_t fontId() const;
    // Left for "kSGTextAlignmentLeft", right for "kSGTextAlignmentRight", else centre; always centre
    // for a "kCustomVector" label.
    int alignment() const;
    // The text node's anchor: x 0, 0.5 or 1 by alignment, y always 0.5.
    sg::SGPoint anchorPoint() const;
    // "Tracking" truncated toward zero, saturated at the int limits.
    int letterSpacing() const;

    // The text node of the label, autoreleased: the font's label placed by alignment, with the
    // letter spacing, showing "Text" ("kCustomVector"), the "Name" of the level section with the given
    // start id ("kStartSceneName", when that id names one) or "0". Null without a usable font.
    sg::SGLabelBMFont* createLabelNode(std::uint32_t startSectionId) const;

protected:
    KXAttributeStringList* m_action = nullptr;
    KXAttributeStringList* m_world = nullptr;
    KXAttributeStringList* m_scoreType = nullptr;
    KXAttributeStringList* m_amount = nullptr;
    KXAttributeInt* m_scoreModifier = nullptr;
    KXAttributeStringList* m_alignment = nullptr;
    KXAttributeString* m_text = nullptr;
    KXAttributeStringList* m_font = nullptr;
    KXAttributeFloat* m_tracking = nullptr;
    KXAttributeBool* m_stickToEdge = nullptr;
    KXAttributeFloat* m_autohide = nullptr;
    KXAttributeSize* m_calculatedSize = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectLabel>& attributeTable();
};
