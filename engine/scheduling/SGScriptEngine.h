#pragma once

namespace sg {

class SGObject;

// Interface of a script engine that nodes and layers would notify. No engine is ever installed in
// this system; the registry (SGScriptEngineSlot) stays empty and every notification is skipped.
class SGScriptEngine {
public:
    virtual ~SGScriptEngine() = default;

    // The engine's kind: 0 none; an engine of kind 2 is told of the end of every object.
    virtual int getScriptKind() const = 0;
    // The object is being destroyed.
    virtual void removeScriptObject(SGObject* object) = 0;
    // Drops the script handler with that id.
    virtual void removeScriptHandler(int handler) = 0;
    // Runs the handler for a named event of the sender; returns the script's answer.
    virtual int executeEvent(int handler, const char* event, SGObject* sender) = 0;
};

} // namespace sg
