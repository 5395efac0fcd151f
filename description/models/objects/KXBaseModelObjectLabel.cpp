/*
 * Holds the settings of a text label and turns them into a text node. The getters read attributes
 * bound by the static table and give a neutral value when one is missing. Building a node brings
 * them together: the font text becomes a model id, the id is looked up in the shared model store,
 * and the font found there makes the node, which then gets its anchor, spacing and, for some
 * actions, its text.
 */
#include "description/models/objects/KXBaseModelObjectLabel.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributeSize.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/store/KXModelController.h"
#include "engine/labels/SGLabelBMFont.h"

using Label = KXBaseModelObjectLabel;

const KXAttributeTable<KXBaseModelObjectLabel>& KXBaseModelObjectLabel::attributeTable()
{
    // The size is the one row with an explicit starting value, 100 x 100, so a new label has a
    // usable area before another size is stored.
    static const KXAttributeTable<KXBaseModelObjectLabel> table = {
        kxAttribute(&Label::m_action, "Action"),
        kxAttribute(&Label::m_world, "World"),
        kxAttribute(&Label::m_scoreType, "Score Type"),
        kxAttribute(&Label::m_amount, "Amount"),
        kxAttribute(&Label::m_scoreModifier, "Score Modifier"),
        kxAttribute(&Label::m_alignment, "Alignment"),
        kxAttribute(&Label::m_text, "Text"),
        kxAttribute(&Label::m_font, "Font"),
        kxAttribute(&Label::m_tracking, "Tracking"),
        kxAttribute(&Label::m_stickToEdge, "Stick To Edge"),
        kxAttribute(&Label::m_autohide, "Autohide"),
        kxAttribute(&Label::m_calculatedSize, "Calculated Size").value(sg::SGSize(100.0f, 100.0f)),
    };
    return table;
}

KXBaseModelObjectLabel::KXBaseModelObjectLabel(const std::string& name)
    : KXModelObject(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectLabel::KXBaseModelObjectLabel(const KXBaseModelObjectLabel& source)
    : KXModelObject(source)
{
    attributeTable().rebind(*this);
}

sg::SGSize KXBaseModelObjectLabel::defaultSize(float) const
{
    // A null attribute gives a default-constructed size instead of the 100 x 100 of the table.
    return m_calculatedSize != nullptr ? m_calculatedSize->value() : sg::SGSize();
}

const std::string& KXBaseModelObjectLabel::action() const
{
    return kxTextOf(m_action);
}

const std::string& KXBaseModelObjectLabel::world() const
{
    return kxTextOf(m_world);
}

const std::string& KXBaseModelObjectLabel::scoreType() const
{
    return kxTextOf(m_scoreType);
}

const std::string& KXBaseModelObjectLabel::amount() const
{
    return kxTextOf(m_amount);
}

int KXBaseModelObjectLabel::scoreModifier() const
{
    return kxValueOr(m_scoreModifier, 0);
}

const std::string& KXBaseModelObjectLabel::text() const
{
    return kxTextOf(m_text);
}

float KXBaseModelObjectLabel::tracking() const
{
    return kxValueOr(m_tracking, 0.0f);
}

bool KXBaseModelObjectLabel::stickToEdge() const
{
    return kxValueOr(m_stickToEdge, false);
}

float KXBaseModelObjectLabel::autohide() const
{
    return kxValueOr(m_autohide, 0.0f);
}

std::uint32_t KXBaseModelObjectLabel::fontId() const
{
    // The font is stored as text that holds a model id, so "12" looks up model 12. Text that is no
    // number gives 0, and the lookup then runs with 0.
    return kxIdFromText(kxTextOf(m_font));
}

int KXBaseModelObjectLabel::alignment() const
{
    // The action is tested before the stored alignment, so a custom text stays centred even if its
    // alignment attribute says left or right.
    if (action() == "kCustomVector") {
        return AlignmentCentre;
    }
    const std::string& value = kxTextOf(m_alignment);
    if (value == "kSGTextAlignmentLeft") {
        return AlignmentLeft;
    }
    if (value == "kSGTextAlignmentRight") {
        return AlignmentRight;
    }
    // Unknown or empty text ends up here too, which makes centre the default.
    return AlignmentCentre;
}

sg::SGPoint KXBaseModelObjectLabel::anchorPoint() const
{
    // Relies on the enum values 0, 1 and 2: halved they give 0, 0.5 and 1, so a right-aligned
    // label (2) has its anchor at x = 1. Renumbering the enum would move the text.
    return sg::SGPoint(static_cast<float>(alignment()) * 0.5f, 0.5f);
}

int KXBaseModelObjectLabel::letterSpacing() const
{
    // The fraction is dropped, so 2.7 becomes 2 and -2.7 becomes -2. Saturation matters because a
    // plain cast of a float outside the int range is undefined behaviour in C++.
    return kxSaturatingCast<int>(tracking());
}

sg::SGLabelBMFont* KXBaseModelObjectLabel::createLabelNode(std::uint32_t startSectionId) const
{
    KXModelController* store = KXModelController::shared();
    const std::shared_ptr<KXModelFont> font = store->getModel<KXModelFont>(fontId());
    // Stops before a node exists, so there is nothing to release when the id names no font model.
    if (!font) {
        return nullptr;
    }
    sg::SGLabelBMFont* node = font->createLabel();
    if (node == nullptr) {
        return nullptr;
    }
    node->setAnchorPoint(anchorPoint());
    node->setLetterSpacing(letterSpacing());
    // Two actions set a text here; the others keep what the font's label starts with. The start
    // section is looked up only for a non-zero id, and an id without a level section also leaves
    // the text as it was.
    if (action() == "kCustomVector") {
        node->setString(text().c_str());
    } else if (action() == "kStartSceneName" && startSectionId != 0) {
        if (const std::shared_ptr<KXModelLevelSection> section = store->getModel<KXModelLevelSection>(startSectionId)) {
            node->setString(section->name().c_str());
        }
    }
    // Hands the node's ownership to the autorelease pool, so a caller that wants to keep it must
    // retain it or add it to a parent.
    node->autorelease();
    return node;
}
