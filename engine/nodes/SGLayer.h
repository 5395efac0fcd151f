#pragma once

#include "engine/input/SGAccelerometerDelegate.h"
#include "engine/input/SGKeypadDelegate.h"
#include "engine/nodes/SGNode.h"
#include "engine/input/SGTouchDelegate.h"

namespace sg {

class SGScriptEngine;
class SGScriptHandlerEntry;
class SGTouchScriptHandlerEntry;

// Window-sized node that receives touches (one by one or as sets), accelerometer samples and
// keypad keys. It is registered with a dispatcher only while it is running and that input is
// enabled: the touch registration is made before the children enter the stage, the accelerometer
// and keypad registrations after them. Positioned by its origin, anchor at the centre.
class SGLayer : public SGNode, public SGTouchDelegate, public SGAccelerometerDelegate, public SGKeypadDelegate {
public:
    // How touches are delivered to the layer.
    enum TouchMode {
        kTouchesAllAtOnce = 0,
        kTouchesOneByOne = 1,
    };

    SGLayer();
    // Releases the script handler entries.
    ~SGLayer() override;

    // Content size = the director's window size, touch and accelerometer disabled; false without a
    // director.
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // Claims every touch (true), or answers what the script says when one is attached.
    bool touchBegan(SGTouch* touch, SGEvent* event) override;
    void touchMoved(SGTouch* touch, SGEvent* event) override;
    void touchEnded(SGTouch* touch, SGEvent* event) override;
    void touchCancelled(SGTouch* touch, SGEvent* event) override;
    void touchesBegan(SGSet* touches, SGEvent* event) override;
    void touchesMoved(SGSet* touches, SGEvent* event) override;
    void touchesEnded(SGSet* touches, SGEvent* event) override;
    void touchesCancelled(SGSet* touches, SGEvent* event) override;
    void didAccelerate(SGAcceleration* acceleration) override;

    // A script entry for single touches: targeted with the entry's priority and swallowing;
    // one-by-one mode: targeted with the layer's priority, swallowing; else standard at priority 0.
    virtual void registerWithTouchDispatcher();
    // Replaces any previous entry with a new one (retained).
    virtual void registerScriptTouchHandler(int handler, bool multipleTouches, int priority, bool swallowsTouches);
    virtual void unregisterScriptTouchHandler();
    virtual bool isTouchEnabled();
    // On a change while running: registers with or leaves the touch dispatcher.
    virtual void setTouchEnabled(bool enabled);
    // On a change with touch enabled: registers again under the new mode.
    virtual void setTouchMode(TouchMode mode);
    virtual int getTouchMode();
    // On a change with touch enabled: registers again under the new priority.
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority();
    virtual bool isAccelerometerEnabled();
    // On a change while running: becomes or stops being the accelerometer's delegate.
    virtual void setAccelerometerEnabled(bool enabled);
    // Passed to the accelerometer only while enabled and running.
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeypadEnabled();
    // On a change while running: joins or leaves the keypad dispatcher.
    virtual void setKeypadEnabled(bool enabled);
    void keyBackClicked() override;
    void keyMenuClicked() override;

    SGTouchScriptHandlerEntry* getScriptTouchHandlerEntry() const { return m_scriptTouchHandlerEntry; }

protected:
    bool m_touchEnabled = false;
    bool m_accelerometerEnabled = false;
    bool m_keypadEnabled = false;
    SGTouchScriptHandlerEntry* m_scriptTouchHandlerEntry = nullptr;
    SGScriptHandlerEntry* m_scriptKeypadHandlerEntry = nullptr;
    SGScriptHandlerEntry* m_scriptAccelerateHandlerEntry = nullptr;
    int m_touchPriority = 0;
    TouchMode m_touchMode = kTouchesAllAtOnce;

private:
    // The installed script engine when the layer talks to scripts (a script kind or the entry),
    // else null.
    SGScriptEngine* scriptEngineFor(const SGScriptHandlerEntry* entry) const;
    // Runs the event's script through the entry's handler; 0 without a script engine.
    int runScript(const SGScriptHandlerEntry* entry, const char* event);
};

} // namespace sg
