/*
 * Keeps one process-wide function that turns model ids into owners; setLookup replaces it and
 * lookup calls it.
 */
#include "description/attributes/KXAttributeOwner.h"

#include <utility>

namespace {

KXAttributeOwner::Lookup& ownerLookup()
{
    // A function-local static is built on first use, so setLookup also works during the
    // initialisation of other statics.
    static KXAttributeOwner::Lookup lookup;
    return lookup;
}

} // namespace

void KXAttributeOwner::setLookup(Lookup lookup)
{
    ownerLookup() = std::move(lookup);
}

KXAttributeOwner* KXAttributeOwner::lookup(std::uint32_t id)
{
    const Lookup& find = ownerLookup();
    // Calling an empty std::function would throw, hence the test.
    return find ? find(id) : nullptr;
}
