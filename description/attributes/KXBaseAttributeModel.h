#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

// An attribute that refers to another model of class T (or one derived from it) instead of holding a
// value. The target is held by a shared pointer and lists this attribute among its references while
// it is the target. Only the connections map carries the reference ("value" = the target's id), so
// it is resolved in the second loading phase, after every model exists. Answers as "KXAttribute";
// each leaf adds its own class identity.
template <class T>
class KXBaseAttributeModel : public KXAttribute {
public:
    using Target = std::shared_ptr<T>;

    // No target.
    KXBaseAttributeModel(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXAttribute(name, owner, flags)
    {
    }
    // The base copy, then the source's target, which lists the copy as well.
    KXBaseAttributeModel(const std::string& name, KXAttributeOwner* owner, const KXBaseAttributeModel& source)
        : KXAttribute(name, owner, source)
        , m_model(source.m_model)
    {
        if (m_model) {
            m_model->addReference(this);
        }
    }
    // Leaves the target's reference list, then releases the target.
    ~KXBaseAttributeModel() override
    {
        if (m_model) {
            m_model->removeReference(this);
        }
        m_model.reset();
    }

    // The base's link keys, then "value" when a model is referenced.
    void registerKeys() override
    {
        KXAttribute::registerKeys();
        if (m_model) {
            KXMessagePackKeys::collectKey("value");
        }
    }
    // Nothing of a reference goes into the attributes map.
    void pack(KXMessagePackMap&) override {}
    void unpack(const KXMessagePackMap&) override {}
    // The base's link, then "value" = the target's id when there is a target.
    void packConnections(KXMessagePackMap& map) override
    {
        KXAttribute::packConnections(map);
        if (m_model) {
            map.put("value", static_cast<std::uint32_t>(m_model->id()));
        }
    }
    // The base's link, then the model named by "value" when it is a T; no "value", or an id naming
    // no T, clears the reference. Silent.
    void unpackConnections(const KXMessagePackMap& map) override
    {
        KXAttribute::unpackConnections(map);
        std::uint32_t id = 0;
        map.get("value", id);
        replaceTarget(KXModelController::shared()->getModel<T>(id));
    }

    void initWithDictionary(sg::SGDictionary*) override {}
    // The base's link; a non-empty "value" text replaces the reference as unpackConnections does.
    void initConnectionWithDictionary(sg::SGDictionary* dictionary) override
    {
        KXAttribute::initConnectionWithDictionary(dictionary);
        const sg::SGString* text = dictionary != nullptr ? dictionary->valueForKey("value") : nullptr;
        if (text == nullptr || text->length() == 0) {
            return;
        }
        replaceTarget(KXModelController::shared()->getModel<T>(text->uintValue()));
    }
    // The base's link plus "value" = the target's id ("%u") when there is a target.
    sg::SGDictionary* connectionDictionary() const override
    {
        sg::SGDictionary* dictionary = KXAttribute::connectionDictionary();
        if (m_model) {
            dictionary->setObject(sg::SGString::createWithFormat("%u", static_cast<unsigned>(m_model->id())), "value");
        }
        return dictionary;
    }

    const Target& value() const { return m_model; }
    // The same target: nothing. Otherwise moves this attribute from the old target's references to
    // the new one's and, unless silent, notifies.
    void setValue(const Target& model, bool silent)
    {
        if (model == m_model) {
            return;
        }
        replaceTarget(model);
        if (!silent) {
            valueChanged(KXAttributeChangeValue);
        }
    }

protected:
    // Stores the target and keeps the reference lists in step; no notification.
    void replaceTarget(const Target& model)
    {
        if (model == m_model) {
            return;
        }
        const Target kept = model;
        if (m_model) {
            m_model->removeReference(this);
        }
        m_model = kept;
        if (m_model) {
            m_model->addReference(this);
        }
    }

    Target m_model;
};
