#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/SGObject.h"

class KXModel;

// An engine object that holds one model shared: every button and swipe control carries one as its
// user object, so that whoever receives the control as a sender finds the model behind it.
class KXObjectModelHolder : public sg::SGObject {
public:
    explicit KXObjectModelHolder(std::shared_ptr<KXModel> model);

    // A new autoreleased holder of the model.
    static KXObjectModelHolder* create(std::shared_ptr<KXModel> model);
    // The model carried by the object's user object (a holder), or empty when the object is no node,
    // carries no holder or the holder holds nothing.
    static std::shared_ptr<KXModel> modelOf(sg::SGObject* object);
    // Writes the id of the model carried by the sender and returns true; false without one.
    static bool modelIdOf(sg::SGObject* sender, std::uint32_t* modelId);

    const std::shared_ptr<KXModel>& model() const { return m_model; }

private:
    std::shared_ptr<KXModel> m_model;
};
