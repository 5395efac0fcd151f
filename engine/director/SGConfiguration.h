#pragma once

#include <string>

#include "engine/base/SGObject.h"

namespace sg {

class SGDictionary;

// The single store of engine settings and of what the GL driver supports, as named values
// ("engine." keys at creation, "gl." keys when the GL information is gathered). No settings file
// is read: a key nobody set answers with the caller's default. Main thread only.
class SGConfiguration : public SGObject {
public:
    SGConfiguration();
    ~SGConfiguration() override;

    // The single configuration, created and initialised on the first call.
    static SGConfiguration* sharedConfiguration();
    // Releases the single configuration; the next sharedConfiguration() starts with nothing gathered.
    static void purgeSharedConfiguration();

    // Creates the value dictionary and stores the engine's own values.
    bool init();
    // Reads the driver's strings, limits and extensions from the current GL context. A limit the
    // driver does not know reads as 0 and leaves no GL error behind; without a context the
    // strings are empty and the limits 0.
    void gatherGLInfo();

    // False before gathering; else whether the name occurs anywhere in the extensions text.
    bool hasGLExtension(const std::string& name) const;

    // The text of a SGString value, else the default.
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;
    // A SGBool's value or a SGString's bool value, else the default.
    bool getBool(const std::string& key, bool defaultValue = false) const;
    // A SGDouble's or SGInteger's value or a SGString's double value, else the default.
    double getNumber(const std::string& key, double defaultValue = 0.0) const;

    int getMaxTextureSize() const { return m_maxTextureSize; }
    bool supportsNPOT() const { return m_supportsNPOT; }
    bool supportsPVRTC() const { return m_supportsPVRTC; }
    bool supportsBGRA8888() const { return m_supportsBGRA8888; }

    SGConfiguration(const SGConfiguration&) = delete;
    SGConfiguration& operator=(const SGConfiguration&) = delete;

private:
    int m_maxTextureSize;
    bool m_supportsPVRTC;
    bool m_supportsNPOT;
    bool m_supportsBGRA8888;
    bool m_supportsDiscardFramebuffer;
    bool m_supportsVertexArrayObject;
    int m_maxSamplesAllowed;
    int m_maxTextureUnits;
    // A copy of the driver's extensions text; meaningful once gathered.
    std::string m_extensions;
    bool m_gathered;
    SGDictionary* m_values;
};

}  // namespace sg
