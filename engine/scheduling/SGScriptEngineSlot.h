#pragma once

namespace sg {

class SGScriptEngine;

// Process-wide holder of the installed script engine (not owned). Empty unless someone installs one.
class SGScriptEngineSlot {
public:
    SGScriptEngine* getScriptEngine() const { return m_engine; }
    // Replaces the engine pointer; null empties the slot. The caller keeps the engine alive.
    void setScriptEngine(SGScriptEngine* engine) { m_engine = engine; }

private:
    SGScriptEngine* m_engine = nullptr;
};

// The registry, created empty on first use. Main thread only.
SGScriptEngineSlot* sharedScriptEngineSlot();

} // namespace sg
