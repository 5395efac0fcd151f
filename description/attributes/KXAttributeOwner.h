#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "description/attributes/KXAttributeChangeKind.h"

class KXBaseAttribute;

// What an attribute needs of the model that owns it. The root model class implements it; the model
// owns its attributes and keeps them in an ordered list.
class KXAttributeOwner {
public:
    // Inserts the attribute before position index (an index past the end, such as -1, appends) unless
    // it is already listed, then calls the attribute's setModel with this owner.
    virtual void addAttribute(KXBaseAttribute* attribute, int index) = 0;
    // Takes the attribute out of the list (nothing when absent) and calls its setModel with null.
    virtual void removeAttribute(KXBaseAttribute* attribute) = 0;
    // Informs the owner's listeners and the model store of a change of the attribute.
    virtual void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind) = 0;
    // The owner's model id, as written in connection maps.
    virtual std::uint32_t attributeOwnerId() const = 0;
    // The owned attributes in list order.
    virtual const std::vector<KXBaseAttribute*>& attributeList() const = 0;

    // Finds the owner with a model id for the reading of links; set by the model store.
    // Without a lookup, or for an unknown id, the result is null.
    using Lookup = std::function<KXAttributeOwner*(std::uint32_t id)>;
    static void setLookup(Lookup lookup);
    static KXAttributeOwner* lookup(std::uint32_t id);

protected:
    KXAttributeOwner() = default;
    KXAttributeOwner(const KXAttributeOwner&) = default;
    KXAttributeOwner& operator=(const KXAttributeOwner&) = default;
    ~KXAttributeOwner() = default;
};
