/*
 * Routes the typed visit of each value class here to visitObject, so one handler can serve them
 * all and a visitor needs its own overload only where a type matters.
 */
#include "engine/SGDataVisitor.h"

#include "engine/SGArray.h"
#include "engine/SGBool.h"
#include "engine/SGDictionary.h"
#include "engine/SGDouble.h"
#include "engine/SGFloat.h"
#include "engine/SGInteger.h"
#include "engine/SGSet.h"
#include "engine/SGString.h"

namespace sg {

void SGDataVisitor::visit(const SGBool* value) { visitObject(value); }
void SGDataVisitor::visit(const SGInteger* value) { visitObject(value); }
void SGDataVisitor::visit(const SGFloat* value) { visitObject(value); }
void SGDataVisitor::visit(const SGDouble* value) { visitObject(value); }
void SGDataVisitor::visit(const SGString* value) { visitObject(value); }
// Containers are handed over whole, like scalars: nothing here walks their elements.
void SGDataVisitor::visit(const SGArray* value) { visitObject(value); }
void SGDataVisitor::visit(const SGDictionary* value) { visitObject(value); }
void SGDataVisitor::visit(const SGSet* value) { visitObject(value); }

} // namespace sg
