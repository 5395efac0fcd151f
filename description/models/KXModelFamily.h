#pragma once

#include <memory>
#include <string>
#include <utility>

#include "description/attributes/KXTypeIdentity.h"
#include "description/store/KXModel.h"

// The operations every registered model class shares: the create factories, the class identity and
// its chain, and the common clone. Models built here are never registered by the factory.

// Builds a T in a new shared pointer and stores its weak self link.
template <class T, class... Args>
std::shared_ptr<T> kxMakeModel(Args&&... args)
{
    std::shared_ptr<T> model = std::make_shared<T>(std::forward<Args>(args)...);
    model->setSelf(model);
    return model;
}

// The common clone: a copy-constructed T (new id, cloned attributes, no children), registered when
// asked and the source is registered, then the source's children appended, not silently (with deep
// true each child's deep clone, registered exactly when that child is).
template <class T>
KXModel::Pointer kxCloneModel(const T& source, bool deep, bool registerCopy)
{
    std::shared_ptr<T> copy = kxMakeModel<T>(source);
    if (registerCopy) {
        copy->registerIfOriginalRegistered(source);
    }
    copy->copyChildren(source, deep, true, false);
    return copy;
}

// Identity and factories of a class whose isKindOf falls back to KindBase (the next class up its
// identity chain); create() gives the default display name, create(name) another name and
// create(source) a copy. The class supplies its clone.
#define KX_MODEL_IDENTITY(Class, KindBase, DefaultName)                                             \
public:                                                                                             \
    KX_DECLARE_STATIC_TYPE(Class)                                                                   \
    static const char* defaultDisplayName() { return DefaultName; }                                 \
    static std::shared_ptr<Class> create() { return kxMakeModel<Class>(std::string(DefaultName)); } \
    static std::shared_ptr<Class> create(const std::string& name) { return kxMakeModel<Class>(name); } \
    static std::shared_ptr<Class> create(const Class& source) { return kxMakeModel<Class>(source); } \
    const char* className() const override { return #Class; }                                       \
    KXTypeId typeId() const override { return staticType(); }                                       \
    bool isKindOf(KXTypeId type) const override { return type == staticType() || KindBase::isKindOf(type); }

// Identity, factories and the common clone.
#define KX_MODEL_FAMILY(Class, KindBase, DefaultName)                                               \
    KX_MODEL_IDENTITY(Class, KindBase, DefaultName)                                                 \
    KXModel::Pointer clone(bool deep, bool registerCopy) override                                   \
    {                                                                                               \
        return kxCloneModel<Class>(*this, deep, registerCopy);                                      \
    }

// A registered leaf that adds nothing to its base but the family operations.
#define KX_MODEL_LEAF(Class, Base, KindBase, DefaultName)                                           \
    KX_MODEL_FAMILY(Class, KindBase, DefaultName)                                                   \
    explicit Class(const std::string& name)                                                         \
        : Base(name)                                                                                \
    {                                                                                               \
    }                                                                                               \
    Class(const Class& source)                                                                      \
        : Base(source)                                                                              \
    {                                                                                               \
    }

// The constructors of a base half without members of its own: the display name or the source passed
// down unchanged.
#define KX_MODEL_BASE(Class, Parent)                                                                \
public:                                                                                             \
    explicit Class(const std::string& name)                                                         \
        : Parent(name)                                                                              \
    {                                                                                               \
    }                                                                                               \
    Class(const Class& source)                                                                      \
        : Parent(source)                                                                            \
    {                                                                                               \
    }
