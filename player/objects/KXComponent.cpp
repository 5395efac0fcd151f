/*
 * Turns a component model into its runtime component and gives components their shared wiring to
 * owner and input. create() finds the model's kind in a table and sets the model while there is
 * still no owner; setObject or setOwner supplies the owner afterwards. Input subscriptions are
 * keyed by the component's own address, and the controllers holding them are remembered by serial
 * number, so the destructor can withdraw them later.
 */
#include "player/objects/KXComponent.h"

#include <algorithm>
#include <utility>

#include "description/models/components/KXModelComponent.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/components/KXModelComponentIsoJump.h"
#include "description/models/components/KXModelComponentMotor.h"
#include "description/models/components/KXModelComponentMove.h"
#include "description/models/components/KXModelComponentRotationMapper.h"
#include "description/models/components/KXModelComponentSlide.h"
#include "description/models/objects/KXModelObjectButtonControl.h"
#include "description/models/objects/KXModelObjectButtonSwitch.h"
#include "player/objects/KXComponentControlEvent.h"
#include "player/objects/KXComponentHealth.h"
#include "player/objects/KXComponentIsoJump.h"
#include "player/objects/KXComponentMotor.h"
#include "player/objects/KXComponentMove.h"
#include "player/objects/KXComponentRotationMapper.h"
#include "player/objects/KXComponentSlide.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXObjectModelHolder.h"
#include "player/progress/KXSwitchStates.h"

namespace {

using Maker = KXComponent* (*)();

template <class T>
KXComponent* make()
{
    return new T();
}

// One kind of runtime component: the exact model class it is made for and its maker. A null maker
// marks a kind whose runtime class is not there yet: its models get no component.
struct ComponentKind {
    KXTypeId modelType;
    Maker make;
};

// Looked up in this order; the first exact match decides.
const std::vector<ComponentKind>& componentKinds()
{
    static const std::vector<ComponentKind> kinds = {
        {KXModelComponentMotor::staticType(), &make<KXComponentMotor>},
        {KXModelComponentIsoJump::staticType(), &make<KXComponentIsoJump>},
        {KXModelComponentSlide::staticType(), &make<KXComponentSlide>},
        {KXModelComponentMove::staticType(), &make<KXComponentMove>},
        {KXModelComponentRotationMapper::staticType(), &make<KXComponentRotationMapper>},
        {KXModelComponentHealth::staticType(), &make<KXComponentHealth>},
    };
    return kinds;
}

} // namespace

KXComponent::KXComponent() = default;

KXComponent::~KXComponent()
{
    // Callbacks may capture the component, so they have to leave the controllers before it is
    // gone.
    unsubscribeFromInput();
    m_model.reset();
}

KXComponent* KXComponent::create(const std::shared_ptr<KXModelComponent>& model)
{
    if (!model) {
        return nullptr;
    }
    const KXTypeId type = model->typeId();
    // Type ids are compared for equality, so a model of a class derived from a listed one finds no
    // entry. A health model, for instance, passes five entries and matches the sixth.
    for (const ComponentKind& kind : componentKinds()) {
        if (kind.modelType != type) {
            continue;
        }
        if (!kind.make) {
            return nullptr;
        }
        KXComponent* component = kind.make();
        // Virtual, so the derived class reads its settings here. object() is still null at this
        // point, and overrides must not rely on an owner.
        component->setModel(model);
        return component;
    }
    return nullptr;
}

void KXComponent::update(float dt)
{
    (void)dt;
}

void KXComponent::setModel(const std::shared_ptr<KXModelComponent>& model)
{
    m_model = model;
}

void KXComponent::setObject(KXPObjectAsset* owner)
{
    m_object = owner;
    m_owner = owner;
}

void KXComponent::setOwner(KXPObject* owner)
{
    m_owner = owner;
    auto* asset = dynamic_cast<KXPObjectAsset*>(owner);
    // An asset that already gave itself through setObject is not passed in again, because
    // overrides may rebuild their nodes there. Null, or an owner that is no asset, changes only
    // m_owner and leaves m_object as it was.
    if (asset && asset != m_object) {
        setObject(asset);
    }
}

void KXComponent::stateChanged() {}

void KXComponent::objectTransformChanged() {}

void KXComponent::setActive(bool active)
{
    m_active = active;
}

bool KXComponent::isActive() const
{
    return m_active;
}

void KXComponent::receiveCopiedActivity(bool active)
{
    setActive(active);
}

KXComponentHealth* KXComponent::asHealth()
{
    return nullptr;
}

void KXComponent::subscribeToInput(int code, std::function<void(sg::SGObject* sender)> callback, int filterId)
{
    KXPInputController* controller = KXPInputController::shared();
    // The component's address is the key that unsubscribeFromInput passes later, so both places
    // must convert the same pointer.
    controller->subscribe(code, static_cast<const void*>(this), std::move(callback), filterId);
    // The serial is stored once per controller, however many codes are subscribed: one
    // unsubscribeAll call covers them.
    if (std::find(m_inputControllers.begin(), m_inputControllers.end(), controller->serial()) ==
        m_inputControllers.end()) {
        m_inputControllers.push_back(controller->serial());
    }
}

void KXComponent::subscribeToControlEvent(const KXComponentControlEvent& event,
                                          const std::function<void(sg::SGObject*)>& press,
                                          const std::function<void(sg::SGObject*)>& release)
{
    const std::string& kind = event.kind();
    if (kind == "kButton" || kind == "kSwitch") {
        // Only the exact mode "0" is direct. For "kButton-Jump-1" code 11 runs release and 12 runs
        // press; the same holds for "kButton-Jump", whose mode falls back to "Jump". The control
        // name is not passed to the controller, so callbacks have to test the sender with
        // accepts().
        const bool direct = event.mode() == "0";
        subscribeToInput(11, direct ? press : release, 0);
        subscribeToInput(12, direct ? release : press, 0);
        catchUpWithControl(event, direct ? press : release, direct ? release : press);
    } else if (kind == "kSwipe" && !event.mode().empty()) {
        const char direction = event.mode()[0];
        if (direction >= '0' && direction <= '3') {
            // Mode "2" gives code 13 + 2 = 15; only the first character of the mode is read.
            subscribeToInput(13 + (direction - '0'), press, 0);
        }
    }
}

void KXComponent::catchUpWithControl(const KXComponentControlEvent& event,
                                     const std::function<void(sg::SGObject*)>& on11,
                                     const std::function<void(sg::SGObject*)>& on12)
{
    // Only positions away from rest count: a control button held down, a switch turned off (a
    // switch starts on, and restarts empty the switch states, which turns it on again).
    KXPInputController::shared()->visitLatestControlActions([&](sg::SGObject* sender, int code) {
        if (!event.accepts(sender)) {
            return;
        }
        const std::shared_ptr<KXModel> control = KXObjectModelHolder::modelOf(sender);
        // A switch is judged by its stored state alone, whatever its latest code was; one without
        // an entry counts as on and replays nothing. A swipe control matches neither branch.
        if (control->typeId() == KXModelObjectButtonSwitch::staticType()) {
            const KXSwitchStates::Map& states = KXSwitchStates::entries();
            const auto found = states.find(control.get());
            if (found != states.end() && !found->second) {
                on12(sender);
            }
        } else if (control->typeId() == KXModelObjectButtonControl::staticType() && code == 11) {
            on11(sender);
        }
    });
}

void KXComponent::unsubscribeFromInput()
{
    for (std::uint64_t serial : m_inputControllers) {
        // Looked up by serial, so a controller that has been destroyed is skipped and not reached
        // through a stale pointer.
        if (KXPInputController* controller = KXPInputController::living(serial)) {
            controller->unsubscribeAll(static_cast<const void*>(this));
        }
    }
    m_inputControllers.clear();
}
