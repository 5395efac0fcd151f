/*
 * Boxes a double as a reference-counted object that can be pooled, copied and dispatched to a data
 * visitor.
 */
#include "engine/base/SGDouble.h"

#include "engine/base/SGDataVisitor.h"

namespace sg {

SGDouble* SGDouble::create(double v) {
    SGDouble* box = new SGDouble(v);
    box->autorelease();
    return box;
}

SGObject* SGDouble::copyWithZone(SGZone*) {
    return new SGDouble(value);
}

void SGDouble::acceptVisitor(SGDataVisitor& visitor) {
    visitor.visit(this);
}

} // namespace sg
