/*
 * Supplies the store tests with two unrelated model classes, their registration with the store,
 * and a listener that counts the calls it gets. Both classes are built through create(), which
 * makes the model and then hands it a pointer to itself; clone() repeats that step for a copy
 * before it deals with registration and children. Nothing here adds a new model to the store, so a
 * test does that itself.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXBaseAttributeModel.h"
#include "description/store/KXModel.h"
#include "description/store/KXModelController.h"
#include "description/store/KXModelListener.h"

// Small model classes for the store tests: a thing with a number, a text, an output and an input
// port and a reference to another thing, and a gadget of an unrelated class.
class StoreThing;

// An attribute that refers to a StoreThing. The forward declaration above is needed because
// StoreThing in turn creates one of these in its constructor.
class StoreThingReference : public KXBaseAttributeModel<StoreThing> {
    KX_ATTRIBUTE_CLASS(StoreThingReference)

public:
    StoreThingReference(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXBaseAttributeModel<StoreThing>(name, owner, flags)
    {
    }
    StoreThingReference(const std::string& name, KXAttributeOwner* owner, const StoreThingReference& source)
        : KXBaseAttributeModel<StoreThing>(name, owner, source)
    {
    }
};

template <class T>
std::shared_ptr<T> makeStoreModel(const std::string& name)
{
    auto model = std::make_shared<T>(name);
    // This cannot be done in the constructor, as no shared pointer to the model exists until
    // make_shared returns.
    model->setSelf(model);
    return model;
}

class StoreThing : public KXModel {
public:
    KX_DECLARE_STATIC_TYPE(StoreThing)

    explicit StoreThing(const std::string& name)
        : KXModel(name)
    {
        // Passing this as the owner enters the attribute in the model's list, where it can be
        // found by name; the fields are shortcuts into that list.
        speed = new KXAttributeFloat("Speed", this);
        title = new KXAttributeString("Title", this);
        out = new KXAttribute("Out", this);
        // Both ports are of the same class, and the connection kind is what makes one an output
        // and the other an input.
        out->setConnectionKind(KXAttributeConnectionOutput, true);
        in = new KXAttribute("In", this);
        in->setConnectionKind(KXAttributeConnectionInput, true);
        target = new StoreThingReference("Target", this);
    }
    // The base class copies the attributes; the shortcuts are then looked up by name so that they
    // point into this model and not into the source. An attribute added to the constructor above
    // needs a line here too, with the same name and type, since the casts are unchecked.
    StoreThing(const StoreThing& source)
        : KXModel(source)
    {
        speed = static_cast<KXAttributeFloat*>(attribute("Speed"));
        title = static_cast<KXAttributeString*>(attribute("Title"));
        out = static_cast<KXAttribute*>(attribute("Out"));
        in = static_cast<KXAttribute*>(attribute("In"));
        target = static_cast<StoreThingReference*>(attribute("Target"));
    }

    static std::shared_ptr<StoreThing> create(const std::string& name = "Thing") { return makeStoreModel<StoreThing>(name); }

    const char* className() const override { return "StoreThing"; }
    KXTypeId typeId() const override { return staticType(); }
    // Accepts the base types as well, whereas typeId() names the exact class.
    bool isKindOf(KXTypeId type) const override { return type == staticType() || KXModel::isKindOf(type); }
    Pointer clone(bool deep, bool registerCopy) override
    {
        auto copy = std::make_shared<StoreThing>(*this);
        // The copy knows no pointer to itself yet, so this comes before registration and before
        // children are linked to it.
        copy->setSelf(copy);
        if (registerCopy) {
            copy->registerIfOriginalRegistered(*this);
        }
        // With deep false the copy shares the source's children; with deep true it gets its own.
        copy->copyChildren(*this, deep, true, false);
        return copy;
    }

    KXAttributeFloat* speed = nullptr;
    KXAttributeString* title = nullptr;
    KXAttribute* out = nullptr;
    KXAttribute* in = nullptr;
    StoreThingReference* target = nullptr;
};

class StoreGadget : public KXModel {
public:
    KX_DECLARE_STATIC_TYPE(StoreGadget)

    explicit StoreGadget(const std::string& name)
        : KXModel(name)
    {
    }
    // The default is enough, as this class has no attribute pointers of its own to set again.
    StoreGadget(const StoreGadget& source) = default;

    static std::shared_ptr<StoreGadget> create(const std::string& name = "Gadget") { return makeStoreModel<StoreGadget>(name); }

    const char* className() const override { return "StoreGadget"; }
    KXTypeId typeId() const override { return staticType(); }
    bool isKindOf(KXTypeId type) const override { return type == staticType() || KXModel::isKindOf(type); }
    Pointer clone(bool deep, bool registerCopy) override
    {
        auto copy = std::make_shared<StoreGadget>(*this);
        copy->setSelf(copy);
        if (registerCopy) {
            copy->registerIfOriginalRegistered(*this);
        }
        copy->copyChildren(*this, deep, true, false);
        return copy;
    }
};

// Registers the test classes with the store (idempotent).
inline void registerStoreTestClasses()
{
    KXModelController* store = KXModelController::shared();
    // The factory gives back the base pointer type, and its name matches className(), so a model
    // created by name reports that same name.
    store->registerClass("StoreThing", [] { return KXModel::Pointer(StoreThing::create()); });
    store->registerClass("StoreGadget", [] { return KXModel::Pointer(StoreGadget::create()); });
}

// Records what a model tells its listeners.
class RecordingListener : public KXModelListener {
public:
    void modelChanged(const std::shared_ptr<KXModel>&) override { ++changes; }
    void attributeChanged(KXBaseAttribute*, KXAttributeChangeKind) override { ++attributeChanges; }
    void childAdded(const std::shared_ptr<KXModel>&, const std::shared_ptr<KXModel>&) override { ++added; }
    void childRemoved(const std::shared_ptr<KXModel>&, const std::shared_ptr<KXModel>&) override { ++removed; }
    void allChildrenRemoved(const std::shared_ptr<KXModel>&) override { ++allRemoved; }

    // The counts start at zero and are not reset between steps, so a test compares running totals.
    int changes = 0;
    int attributeChanges = 0;
    int added = 0;
    int removed = 0;
    int allRemoved = 0;
};
