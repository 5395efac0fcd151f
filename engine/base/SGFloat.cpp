/*
 * Boxes a float; create() hands the initial reference to the autorelease pool, while
 * copyWithZone() leaves it with the caller.
 */
#include "engine/base/SGFloat.h"

#include "engine/base/SGDataVisitor.h"

namespace sg {

SGFloat* SGFloat::create(float v) {
    SGFloat* box = new SGFloat(v);
    box->autorelease();
    return box;
}

SGObject* SGFloat::copyWithZone(SGZone*) {
    return new SGFloat(value);
}

void SGFloat::acceptVisitor(SGDataVisitor& visitor) {
    visitor.visit(this);
}

} // namespace sg
