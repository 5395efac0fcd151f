#pragma once

#include <memory>

#include "description/attributes/KXAttributeChangeKind.h"

class KXBaseAttribute;
class KXModel;

// Observer of one model: hears of changes of the model, its attributes and its children.
// The model does not own its listeners; a listener must leave the model before it dies.
class KXModelListener {
public:
    virtual ~KXModelListener() = default;

    // The model changed (the pointer is empty when the model has no self link).
    virtual void modelChanged(const std::shared_ptr<KXModel>& model) = 0;
    virtual void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind) = 0;
    virtual void childAdded(const std::shared_ptr<KXModel>& model, const std::shared_ptr<KXModel>& child) = 0;
    virtual void childRemoved(const std::shared_ptr<KXModel>& model, const std::shared_ptr<KXModel>& child) = 0;
    virtual void allChildrenRemoved(const std::shared_ptr<KXModel>& model) = 0;
};
