#pragma once

#include <memory>
#include <string>

#include "description/models/KXModelChoices.h"
#include "player/objects/KXPObject.h"

namespace sg {
class SGLabelBMFont;
}

class KXBaseModelObjectLabel;

// A text of a screen or the game field (type bits 0x40): the label model's label node as its child
// with tag 123, placed, turned, scaled and faded by the model's curves at (animation state, clock),
// showing its fixed text or, by "Action", a score, the loading percentage or a count of characters,
// rebuilt every frame. Without a label node (no usable font) it writes nothing. Main thread only.
class KXPObjectText : public KXPObject {
public:
    // Tag of the label node.
    static constexpr int kLabelTag = 123;

    // An autoreleased text; null without a model.
    static KXPObjectText* create(const std::shared_ptr<KXBaseModelObjectLabel>& model);

    // Replaces the object update: clock, fade-out, curves and the bound text.
    void update(float dt) override;
    // Clock back to 0.
    void reset() override;
    virtual void setAnimationState(int state);

    // The label node, or null.
    sg::SGLabelBMFont* label() const;
    // The text a "kScoreVector" label shows: the value chosen by "World", "Score Type" and "Amount",
    // plus "Score Modifier"; distances rounded with no decimals, points and coins as integers.
    static std::string scoreText(const KXBaseModelObjectLabel& model);
    static std::string scoreText(const KXLabelScoreSelection& selection, double scoreModifier);
    // The text bound by "Action", or false when the label keeps the text it was built with.
    static bool boundText(const KXBaseModelObjectLabel& model, std::string& text);
    static bool boundText(KXLabelAction action, const KXLabelScoreSelection& selection, double scoreModifier,
                          std::string& text);

    float clock() const { return m_clock; }
    bool isAutohidden() const { return m_autohidden; }
    int animationState() const { return m_animationState; }

private:
    explicit KXPObjectText(const std::shared_ptr<KXBaseModelObjectLabel>& model);

    KXBaseModelObjectLabel& labelModel() const;

    float m_clock = 0.0f;
    bool m_autohidden = false;
    int m_animationState = 0;
    // "Action" and the score choice, read once from the model.
    KXLabelAction m_action;
    KXLabelScoreSelection m_scoreSelection;
};
