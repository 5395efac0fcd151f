#pragma once

#include <string>

#include "engine/base/SGDataVisitor.h"

namespace sg {

// Builds an indented text dump of the values and containers it visits; one tab per level.
class SGPrettyPrinter : public SGDataVisitor {
public:
    explicit SGPrettyPrinter(int indentLevel = 0);

    void visitObject(const SGObject* object) override;
    void visit(const SGBool* value) override;
    void visit(const SGInteger* value) override;
    void visit(const SGFloat* value) override;
    void visit(const SGDouble* value) override;
    void visit(const SGString* value) override;
    void visit(const SGArray* value) override;
    void visit(const SGDictionary* value) override;
    void visit(const SGSet* value) override;

    // Empties the text built so far.
    virtual void clear();
    virtual std::string getResult();

private:
    void setIndentLevel(int level);
    // The dump of one element at the current level.
    std::string printElement(SGObject* element) const;

    int indentLevel;
    std::string indentText;
    std::string result;
};

} // namespace sg
