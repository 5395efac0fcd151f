#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/SGObject.h"

class KXComponentHealth;
class KXComponentControlEvent;
class KXModelComponent;
class KXPObject;
class KXPObjectAsset;

// A behaviour component hung on an asset: built from a component model by create(), owned by its
// object, which runs its update every frame (after a pending state, before the children), tells it of
// state and transform changes and deletes it directly in its own destructor. Made with plain
// construction (reference count 1, never autoreleased). The owner is not retained: it outlives its
// components. A component that subscribes to input codes keeps the controllers it subscribed to and
// takes every one of its subscriptions out of those controllers (when they still live) when it is
// destroyed. Main thread only.
class KXComponent : public sg::SGObject {
public:
    KXComponent();
    KXComponent(const KXComponent&) = delete;
    KXComponent& operator=(const KXComponent&) = delete;
    ~KXComponent() override;

    // The runtime component for the model's exact class, with the model set; null for a class without
    // a runtime component (damage, spawner, wake-up, score and the others). The caller hands it its
    // owner at once with setObject.
    static KXComponent* create(const std::shared_ptr<KXModelComponent>& model);

    // Per-frame work; nothing here.
    void update(float dt) override;
    // Stores the model.
    virtual void setModel(const std::shared_ptr<KXModelComponent>& model);
    // Stores the owner (not retained).
    virtual void setObject(KXPObjectAsset* owner);
    // The owner's state changed; the component reads it from the owner. Nothing here.
    virtual void stateChanged();
    // Code has placed the owner's body or node. Nothing here.
    virtual void objectTransformChanged();
    virtual void setActive(bool active);
    virtual bool isActive() const;
    // Takes the activity copied from a twin object; a move component activates itself instead.
    virtual void receiveCopiedActivity(bool active);
    // This component as a health component, or null.
    virtual KXComponentHealth* asHealth();

    const std::shared_ptr<KXModelComponent>& model() const { return m_model; }
    // The asset given by setObject, or null.
    KXPObjectAsset* object() const { return m_object; }
    // The object that owns the component (not retained): the asset of setObject, or the object the
    // component was added to.
    KXPObject* owner() const { return m_owner; }
    // Called by the object that takes the component into its list; an asset that has not given
    // itself through setObject yet does so here.
    void setOwner(KXPObject* owner);

protected:
    // Subscribes the callback to an input code at the current input controller (one is made when
    // none is current) and remembers that controller.
    void subscribeToInput(int code, std::function<void(sg::SGObject* sender)> callback, int filterId);
    // Subscribes press and release to the codes of a control event: a button or switch (mode "0":
    // code 11 presses and 12 releases; otherwise the other way round) or a swipe direction "0".."3"
    // (codes 13 to 16, press only). Other kinds subscribe nothing. A button or switch made after its
    // control was pressed down or turned off catches up at once, as if it had seen that action.
    void subscribeToControlEvent(const KXComponentControlEvent& event, const std::function<void(sg::SGObject*)>& press,
                                 const std::function<void(sg::SGObject*)>& release);
    // Replays the standing position of the event's control: code 11 of a control button still held,
    // code 12 of a switch still off; each goes to the callback subscribed to that code.
    void catchUpWithControl(const KXComponentControlEvent& event, const std::function<void(sg::SGObject*)>& on11,
                            const std::function<void(sg::SGObject*)>& on12);
    // Removes every subscription of this component from every controller it subscribed to that still
    // lives; never creates a controller.
    void unsubscribeFromInput();

private:
    std::shared_ptr<KXModelComponent> m_model;
    bool m_active = false;
    KXPObjectAsset* m_object = nullptr;
    KXPObject* m_owner = nullptr;
    // Serial numbers of the controllers holding subscriptions of this component.
    std::vector<std::uint64_t> m_inputControllers;
};
