#pragma once

#include "engine/SGObject.h"
#include "engine/SGSize.h"

namespace sg {

class SGActionManager;
class SGScheduler;

// The single director: owns the engine's scheduler and action manager and knows the window size.
// Created on first use by sharedDirector and never destroyed.
class SGDirector : public SGObject {
public:
    // Creates and initialises the director on the first call.
    static SGDirector* sharedDirector();

    ~SGDirector() override;

    // Creates the scheduler and the action manager, registers the manager's per-frame update at the
    // lowest priority, and pushes the first autorelease pool.
    virtual bool init();

    virtual SGScheduler* getScheduler();
    // Retains the new scheduler, then releases the old one.
    virtual void setScheduler(SGScheduler* scheduler);
    virtual SGActionManager* getActionManager();
    // Retains the new action manager, then releases the old one.
    virtual void setActionManager(SGActionManager* actionManager);

    // The design resolution in points; (0, 0) until a GL view sets it.
    SGSize getWinSize() const { return m_winSize; }

protected:
    SGDirector() = default;

    SGScheduler* m_scheduler = nullptr;
    SGActionManager* m_actionManager = nullptr;
    SGSize m_winSize;
};

} // namespace sg
