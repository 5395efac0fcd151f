/*
 * Boxes an int; acceptVisitor() passes this with its static type, which selects the visitor's
 * overload for SGInteger.
 */
#include "engine/base/SGInteger.h"

#include "engine/base/SGDataVisitor.h"

namespace sg {

SGInteger* SGInteger::create(int v) {
    SGInteger* box = new SGInteger(v);
    box->autorelease();
    return box;
}

SGObject* SGInteger::copyWithZone(SGZone*) {
    return new SGInteger(value);
}

void SGInteger::acceptVisitor(SGDataVisitor& visitor) {
    visitor.visit(this);
}

} // namespace sg
