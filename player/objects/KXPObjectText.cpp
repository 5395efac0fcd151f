/*
 * Shows a label whose text is either fixed or bound to live game values. The constructor builds
 * the label node and translates the model's action and score choices once; update() then moves the
 * clock, applies the curves to the label node and asks boundText() for the current text.
 * boundText() turns the action into a string and leaves scores to scoreText(), which picks one
 * figure, adds the modifier and formats it. The static overloads that take a model translate its
 * texts on every call, so they work without an instance.
 */
#include "player/objects/KXPObjectText.h"

#include <cstdio>
#include <cstring>

#include "description/models/objects/KXBaseModelObjectLabel.h"
#include "engine/actions/SGFadeTo.h"
#include "engine/base/SGArray.h"
#include "engine/labels/SGLabelBMFont.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPOpacity.h"

namespace {

// Returns a reference into the entry, so the entry must outlive it. Coins are also the result for
// a score type outside the listed ones.
const KXPInterfaceValues::Figures& figuresOf(const KXPInterfaceValues::Entry& entry,
                                            KXLabelScoreSelection::ScoreType scoreType)
{
    switch (scoreType) {
    case KXLabelScoreSelection::ScoreType::kScoreDistance:
        return entry.distance;
    case KXLabelScoreSelection::ScoreType::kScorePoints:
        return entry.points;
    case KXLabelScoreSelection::ScoreType::kCoins:
        break;
    }
    return entry.coins;
}

KXLabelScoreSelection scoreSelectionOf(const KXBaseModelObjectLabel& model)
{
    return KXLabelScoreSelection::fromTexts(model.world(), model.scoreType(), model.amount());
}

} // namespace

// The initializers dereference the model, so it must not be null; create() checks that before it
// calls this.
KXPObjectText::KXPObjectText(const std::shared_ptr<KXBaseModelObjectLabel>& model)
    : KXPObject(model)
    , m_action(labelActionFromText(model->action()))
    , m_scoreSelection(scoreSelectionOf(*model))
{
    setType(KXPObjectTypeText);
    if (sg::SGLabelBMFont* label = model->createLabelNode(KXPInterfaceValues::shared()->startSectionId())) {
        addChild(label, model->zDepth(), kLabelTag);
    }
}

KXPObjectText* KXPObjectText::create(const std::shared_ptr<KXBaseModelObjectLabel>& model)
{
    if (!model) {
        return nullptr;
    }
    auto* text = new KXPObjectText(model);
    text->autorelease();
    return text;
}

KXBaseModelObjectLabel& KXPObjectText::labelModel() const
{
    // The cast holds because the constructor accepts only a label model and hands it to the base
    // class.
    return static_cast<KXBaseModelObjectLabel&>(*m_model);
}

sg::SGLabelBMFont* KXPObjectText::label() const
{
    return dynamic_cast<sg::SGLabelBMFont*>(getChildByTag(kLabelTag));
}

void KXPObjectText::update(float dt)
{
    const KXBaseModelObjectLabel& model = labelModel();
    m_clock += dt;
    const float autohide = model.autohide();
    // Runs before the label lookup, so the clock and the fade go on even when there is no label
    // node. The flag makes the fade start only once.
    if (autohide > 0.0f && isVisible() && !m_autohidden && m_clock >= autohide) {
        for (unsigned int i = 0; i < getChildrenCount(); ++i) {
            static_cast<sg::SGNode*>(m_children->objectAtIndex(i))->runAction(sg::SGFadeTo::create(2.0f, 0));
        }
        m_autohidden = true;
    }
    sg::SGLabelBMFont* node = label();
    if (!node) {
        return;
    }
    // The curves act on the label child, not on this object, whose own transform is left alone
    // here.
    node->setRotation(model.rotation(m_animationState, m_clock));
    const sg::SGPoint scale = model.scale(m_animationState, m_clock);
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
    node->setPosition(model.stickToEdge() ? model.screenPosition(m_animationState, m_clock)
                                          : model.position(m_animationState, m_clock));
    // From the start of the fade the curve is ignored, as it would undo the fade's opacity at each
    // update.
    if (!m_autohidden) {
        node->setOpacity(kxpOpacityByte(model.opacity(m_animationState, m_clock) * m_opacityFactor));
    }
    std::string text;
    // Action and score choice were fixed at construction, but the modifier is read from the model
    // each time. On false the label's string is not touched.
    if (boundText(m_action, m_scoreSelection, model.scoreModifier(), text)) {
        node->setString(text.c_str());
    }
}

void KXPObjectText::reset()
{
    // m_autohidden is left as it is, so a text that has faded out stays hidden after a reset.
    m_clock = 0.0f;
}

void KXPObjectText::setAnimationState(int state)
{
    m_animationState = state;
}

bool KXPObjectText::boundText(const KXBaseModelObjectLabel& model, std::string& text)
{
    return boundText(labelActionFromText(model.action()), scoreSelectionOf(model), model.scoreModifier(), text);
}

// Writes to text only when it returns true; for the unbound actions the caller's string stays
// unchanged.
bool KXPObjectText::boundText(KXLabelAction action, const KXLabelScoreSelection& selection, double scoreModifier,
                              std::string& text)
{
    KXPInterfaceValues* values = KXPInterfaceValues::shared();
    switch (action) {
    case KXLabelAction::kScoreVector:
        text = scoreText(selection, scoreModifier);
        return true;
    case KXLabelAction::kLoadingCounter:
        text = std::to_string(values->loadingProgress());
        return true;
    case KXLabelAction::kUnlockedCharactersCount:
        text = std::to_string(values->unlockedCharacterCount());
        return true;
    case KXLabelAction::kAllCharactersCount:
        text = std::to_string(values->characterCount());
        return true;
    case KXLabelAction::kCustomVector:
    case KXLabelAction::kStartSceneName:
    case KXLabelAction::kOther:
        break;
    }
    return false;
}

std::string KXPObjectText::scoreText(const KXBaseModelObjectLabel& model)
{
    return scoreText(scoreSelectionOf(model), model.scoreModifier());
}

std::string KXPObjectText::scoreText(const KXLabelScoreSelection& selection, double scoreModifier)
{
    using Selection = KXLabelScoreSelection;
    KXPInterfaceValues* values = KXPInterfaceValues::shared();
    const bool global = selection.world == Selection::World::kGlobal;
    // Held as a local copy, because figures below refers into it until the value has been picked.
    const KXPInterfaceValues::Entry entry = selection.world == Selection::World::kCurrentWorld
                                                ? values->currentEntry()
                                                : values->entry(global ? std::string() : selection.worldName);
    const KXPInterfaceValues::Figures& figures = figuresOf(entry, selection.scoreType);
    // The current figure is the default, and best or total replace it. For the global world only
    // the current amount comes from the session counters; best and total still come from the
    // entry.
    double value = figures.current;
    if (selection.amount == Selection::Amount::kScoreBest) {
        value = figures.best;
    } else if (selection.amount == Selection::Amount::kScoreTotal) {
        value = figures.total;
    } else if (global) {
        value = selection.scoreType == Selection::ScoreType::kScoreDistance ? values->sessionDistance()
              : selection.scoreType == Selection::ScoreType::kScorePoints   ? values->sessionPoints()
                                                                            : values->sessionCoins();
    }
    // Added before formatting, so a fractional modifier takes part in the rounding: a distance of
    // 12.4 with a modifier of 0.3 shows "13".
    value += scoreModifier;
    char buffer[64];
    // Distances are rounded, so 12.7 shows "13", while points and coins lose their fraction in the
    // integer cast and 12.7 shows "12". A very long number is cut to fit the buffer.
    if (selection.scoreType == Selection::ScoreType::kScoreDistance) {        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        // A negative value that rounds to zero prints "0", not "-0".
        if (std::strcmp(buffer, "-0") == 0) {
            return "0";
        }
    } else {
        // Out-of-range values saturate instead of overflowing the conversion.
        const double bound = 9.2e18;
        // NaN is the one value that differs from itself and becomes 0. The bound lies just below
        // the largest long long, about 9.22e18, so the cast below stays defined.
        const double whole = value != value ? 0.0 : value > bound ? bound : value < -bound ? -bound : value;
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(whole));
    }
    return buffer;
}
