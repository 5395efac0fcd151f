#pragma once

class KXComponentHealth;
class KXPObject;

// A behaviour component hung on a runtime object: the object owns it, runs its update every frame
// and tells it of state and transform changes. This is the part of the component base the runtime
// object relies on; the component kinds override what they react to.
class KXComponent {
public:
    KXComponent() = default;
    KXComponent(const KXComponent&) = delete;
    KXComponent& operator=(const KXComponent&) = delete;
    virtual ~KXComponent() = default;

    // Per-frame work; nothing here.
    virtual void update(float dt) { (void)dt; }
    // The owner's body or node was placed by code.
    virtual void objectTransformChanged() {}
    // The owner's state changed; the component reads it from the owner.
    virtual void stateChanged() {}
    virtual void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }
    // Takes the activity copied from a twin object; a move component activates itself instead.
    virtual void receiveCopiedActivity(bool active) { setActive(active); }
    // This component as a health component, or null.
    virtual KXComponentHealth* asHealth() { return nullptr; }

    // The object that owns the component (not retained); set when it is added.
    KXPObject* owner() const { return m_owner; }
    void setOwner(KXPObject* owner) { m_owner = owner; }

private:
    KXPObject* m_owner = nullptr;
    bool m_active = true;
};
