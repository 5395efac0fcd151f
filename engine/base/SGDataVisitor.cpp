/*
 * Sends each class-specific visit to visitObject, so a visitor overrides only the classes it
 * treats differently. The class headers are needed for the conversion to SGObject pointers.
 */
#include "engine/base/SGDataVisitor.h"

#include "engine/base/SGArray.h"
#include "engine/base/SGBool.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGDouble.h"
#include "engine/base/SGFloat.h"
#include "engine/base/SGInteger.h"
#include "engine/base/SGSet.h"
#include "engine/base/SGString.h"

namespace sg {

void SGDataVisitor::visit(const SGBool* value) { visitObject(value); }
void SGDataVisitor::visit(const SGInteger* value) { visitObject(value); }
void SGDataVisitor::visit(const SGFloat* value) { visitObject(value); }
void SGDataVisitor::visit(const SGDouble* value) { visitObject(value); }
void SGDataVisitor::visit(const SGString* value) { visitObject(value); }
// A container arrives as one object; its elements are visited only if an override walks them.
void SGDataVisitor::visit(const SGArray* value) { visitObject(value); }
void SGDataVisitor::visit(const SGDictionary* value) { visitObject(value); }
void SGDataVisitor::visit(const SGSet* value) { visitObject(value); }

} // namespace sg
