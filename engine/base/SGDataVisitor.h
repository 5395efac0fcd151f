#pragma once

namespace sg {

class SGObject;
class SGBool;
class SGInteger;
class SGFloat;
class SGDouble;
class SGString;
class SGArray;
class SGDictionary;
class SGSet;

// Visitor over the engine's value and container classes; every class-specific visit defaults to visitObject.
class SGDataVisitor {
public:
    virtual ~SGDataVisitor() = default;

    // Any object without a visit of its own.
    virtual void visitObject(const SGObject* object) = 0;
    virtual void visit(const SGBool* value);
    virtual void visit(const SGInteger* value);
    virtual void visit(const SGFloat* value);
    virtual void visit(const SGDouble* value);
    virtual void visit(const SGString* value);
    virtual void visit(const SGArray* value);
    virtual void visit(const SGDictionary* value);
    virtual void visit(const SGSet* value);
};

} // namespace sg
