#pragma once

#include <memory>

#include "description/models/KXModelChoices.h"
#include "engine/nodes/SGNode.h"

class KXModelObjectEventObserver;
class KXPScreen;
class KXPScreenUi;

// An invisible node of a screen that watches one game event ("Event Type" of its model: game over,
// showings of the screen, a review request, the last level section, a score limit or a time-out)
// and, once per frame, asks the interface screen shown now to switch along the graph port named
// after the model's "Name". The screen refuses the request while it closes, so an event that stays
// true never stacks switches; once a request has been taken and led nowhere (no connection), the
// observer stays quiet for the rest of that showing of the screen instead of asking every frame.
// Main thread only.
class KXPObjectEventObserver : public sg::SGNode {
public:
    // A plain autoreleased node with the model; null without a model.
    static KXPObjectEventObserver* create(const std::shared_ptr<KXModelObjectEventObserver>& model);
    // Builds one observer for each event-observer model of a screen (KXPScreen::registerNodeBuilder).
    static void registerKind();
    // True when one of the screen's built nodes watches for the game's end ("kGameOver"): that
    // screen leads on to the end screen by itself. False for a null screen.
    static bool watchesGameOver(const KXPScreen* screen);

    // Replaces the model and recomputes the time-out; the once-only events stay looked at.
    virtual void setModel(const std::shared_ptr<KXModelObjectEventObserver>& model);
    void update(float dt) override;

    const std::shared_ptr<KXModelObjectEventObserver>& model() const { return m_model; }
    bool isFirstUpdate() const { return m_firstUpdate; }
    // Seconds left for "kTimeout".
    float timeout() const { return m_timeout; }

private:
    // Asks the screen to switch; remembers the showing that took the request.
    void requestSwitch(KXPScreenUi* screen, int scoresOperation);
    // True when the start section is the last level section of its world.
    static bool isLastSection(int sectionId);

    std::shared_ptr<KXModelObjectEventObserver> m_model;
    // The model's "Event Type", read when the model is set.
    KXEventObserverEventType m_eventType = KXEventObserverEventType::kNone;
    bool m_firstUpdate = true;
    float m_timeout = 0.0f;
    // Engine id of the interface screen whose showing took a request (ids are never reused); 0 none.
    unsigned int m_requestedOn = 0;
};
