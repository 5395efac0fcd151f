#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeChangeKind.h"
#include "description/attributes/KXAttributeConnectionKind.h"
#include "description/attributes/KXAttributeOwner.h"
#include "description/attributes/KXMessagePackInterface.h"
#include "description/attributes/KXTypeIdentity.h"

namespace sg {
class SGDictionary;
}

class KXAnimationCurve;
class KXMessagePackMap;

// Base of every attribute: a named value owned by a model, with a flags word, a connection kind and
// links to attributes of other models. Links are two-sided: an input lists any number of distinct
// outputs, an output at most one input, and each partner lists the other. Only outputs are serialised
// (in their model's connections map). Main thread only.
class KXBaseAttribute : public KXMessagePackInterface {
public:
    // Name and flags stored, kind none, no links; with an owner, appends itself to the owner's list.
    KXBaseAttribute(const std::string& name, KXAttributeOwner* owner, int flags);
    // Copy under a new name and owner: the source's flags and kind; a copied output is linked to the
    // source's partner as well, a copied input starts without links.
    KXBaseAttribute(const std::string& name, KXAttributeOwner* owner, const KXBaseAttribute& source);
    KXBaseAttribute(const KXBaseAttribute&) = delete;
    KXBaseAttribute& operator=(const KXBaseAttribute&) = delete;
    // Drops every link (notifying), then leaves the owner's list.
    virtual ~KXBaseAttribute();

    KX_DECLARE_STATIC_TYPE(KXBaseAttribute)

    // An output with a partner collects "connectedModelId" and "attributeName"; otherwise nothing.
    void registerKeys() override;
    void pack(KXMessagePackMap& map) override;
    void unpack(const KXMessagePackMap& map) override;
    // An output with a partner writes the partner's owner id and the partner's name.
    void packConnections(KXMessagePackMap& map) override;
    // An output links itself silently to the first input of the named model with the named name.
    void unpackConnections(const KXMessagePackMap& map) override;

    virtual const char* className() const;
    virtual KXTypeId typeId() const;
    // Copies with a new name, for a new owner, or both; the caller owns a copy without owner.
    virtual KXBaseAttribute* clone(const std::string& name) const;
    virtual KXBaseAttribute* clone(KXAttributeOwner* owner) const;
    virtual KXBaseAttribute* clone(const std::string& name, KXAttributeOwner* owner) const;

    // Property-list forms of the value and of the link.
    virtual void initWithDictionary(sg::SGDictionary* dictionary);
    virtual void initConnectionWithDictionary(sg::SGDictionary* dictionary);
    // A new autoreleased dictionary; empty here.
    virtual sg::SGDictionary* dictionary() const;
    virtual sg::SGDictionary* connectionDictionary() const;

    // The curves of one animation state; empty here.
    virtual std::vector<KXAnimationCurve*> animationCurves(std::int32_t state) const;
    // Stores the curves of one state; the attribute takes over the curves it stores and the caller
    // keeps the rest (here: all of them, as the base stores nothing).
    virtual void setAnimationCurves(const std::vector<KXAnimationCurve*>& curves, std::int32_t state);

    // Tells the owner (if any) of a change.
    virtual void valueChanged(KXAttributeChangeKind kind);

    const std::string& name() const { return m_name; }
    KXAttributeOwner* owner() const { return m_owner; }
    int flags() const { return m_flags; }
    KXAttributeConnectionKind connectionKind() const { return m_connectionKind; }
    const std::vector<KXBaseAttribute*>& links() const { return m_links; }

    // Replaces the flags word; no notification.
    void setFlags(int flags) { m_flags = flags; }
    // Stores the name; notifies unless silent.
    void setName(const std::string& name, bool silent);
    // Moves the attribute to another owner's list (null: no owner).
    void setModel(KXAttributeOwner* owner);
    // A new kind drops all links first.
    void setConnectionKind(KXAttributeConnectionKind kind, bool silent);
    // Links an output and an input (either way round); anything else does nothing.
    void connect(KXBaseAttribute* other, bool silent);
    void disconnectAll(bool silent);

private:
    void removeLink(KXBaseAttribute* attribute);
    bool hasLink(const KXBaseAttribute* attribute) const;

    std::string m_name;
    KXAttributeOwner* m_owner = nullptr;
    int m_flags = 0;
    KXAttributeConnectionKind m_connectionKind = KXAttributeConnectionNone;
    std::vector<KXBaseAttribute*> m_links;
};

// Declares what every attribute class answers for itself: staticType, className, typeId and the three
// clones, each clone being the class's copy constructor (name, owner, source).
#define KX_ATTRIBUTE_CLASS(Class)                                                     \
public:                                                                               \
    KX_DECLARE_STATIC_TYPE(Class)                                                     \
    const char* className() const override { return #Class; }                         \
    KXTypeId typeId() const override { return staticType(); }                         \
    KXBaseAttribute* clone(const std::string& newName) const override                 \
    {                                                                                 \
        return new Class(newName, owner(), *this);                                    \
    }                                                                                 \
    KXBaseAttribute* clone(KXAttributeOwner* newOwner) const override                 \
    {                                                                                 \
        return new Class(name(), newOwner, *this);                                    \
    }                                                                                 \
    KXBaseAttribute* clone(const std::string& newName, KXAttributeOwner* newOwner) const override \
    {                                                                                 \
        return new Class(newName, newOwner, *this);                                   \
    }
