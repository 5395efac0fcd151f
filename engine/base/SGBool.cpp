/*
 * Boxes a bool as a reference-counted object: create returns it autoreleased, copyWithZone leaves
 * the release to the caller.
 */
#include "engine/base/SGBool.h"

#include "engine/base/SGDataVisitor.h"

namespace sg {

SGBool* SGBool::create(bool v) {
    SGBool* box = new SGBool(v);
    box->autorelease();
    return box;
}

SGObject* SGBool::copyWithZone(SGZone*) {
    return new SGBool(value);
}

void SGBool::acceptVisitor(SGDataVisitor& visitor) {
    visitor.visit(this);
}

} // namespace sg
