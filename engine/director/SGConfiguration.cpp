/*
 * Stores engine settings and GL driver facts in one dictionary and answers typed lookups from it.
 * sharedConfiguration creates the object and runs init, which makes the dictionary that the
 * getters and gatherGLInfo use without checking, so init has to come first. gatherGLInfo later
 * adds the driver's values and mirrors the numbers and flags in fields for the quick accessors.
 * The getters pick a conversion by the stored object's run-time class and fall back to the
 * caller's default.
 */
#include "engine/director/SGConfiguration.h"

#include <GLES2/gl2.h>

#include "engine/base/SGBool.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGDouble.h"
#include "engine/base/SGInteger.h"
#include "engine/base/SGString.h"

namespace sg {

namespace {

SGConfiguration* s_sharedConfiguration = nullptr;

// GL_MAX_SAMPLES_APPLE; the same value is GL_MAX_SAMPLES on drivers that know it.
constexpr GLenum kMaxSamplesApple = 0x8D57;
// Stops draining when no context answers (a missing context may report an error forever).
constexpr int kMaxDrainedErrors = 32;

void drainGLErrors() {
    // Each glGetError call returns and clears one recorded error, so several calls may be needed
    // until none is left.
    for (int i = 0; i < kMaxDrainedErrors && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The limit, or 0 when the driver rejects the query; no error is left pending.
int queryLimit(GLenum name) {
    // An error left by earlier GL calls would otherwise be mistaken for a rejection of this query.
    drainGLErrors();
    GLint value = 0;
    glGetIntegerv(name, &value);
    if (glGetError() != GL_NO_ERROR) {
        drainGLErrors();
        return 0;
    }
    return value;
}

std::string driverString(GLenum name) {
    const GLubyte* text = glGetString(name);
    // glGetString returns null on an error, and a std::string must not be built from null.
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace

SGConfiguration::SGConfiguration()
    : m_maxTextureSize(0),
      m_supportsPVRTC(false),
      m_supportsNPOT(false),
      m_supportsBGRA8888(false),
      m_supportsDiscardFramebuffer(false),
      m_supportsVertexArrayObject(false),
      m_maxSamplesAllowed(0),
      m_maxTextureUnits(0),
      m_gathered(false),
      m_values(nullptr) {}

SGConfiguration::~SGConfiguration() {
    if (m_values != nullptr) {
        m_values->release();
    }
}

SGConfiguration* SGConfiguration::sharedConfiguration() {
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new SGConfiguration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void SGConfiguration::purgeSharedConfiguration() {
    if (s_sharedConfiguration != nullptr) {
        s_sharedConfiguration->release();
        s_sharedConfiguration = nullptr;
    }
}

bool SGConfiguration::init() {
    // A repeated init starts a new dictionary, so the old one is released together with any "gl."
    // values in it.
    if (m_values != nullptr) {
        m_values->release();
    }
    m_values = new SGDictionary();
    m_values->setObject(SGString::create("1.0.0"), "engine.version");
    m_values->setObject(SGBool::create(false), "engine.compiled_with_profiler");
    m_values->setObject(SGBool::create(true), "engine.compiled_with_gl_state_cache");
    return true;
}

void SGConfiguration::gatherGLInfo() {
    m_values->setObject(SGString::create(driverString(GL_VENDOR)), "gl.vendor");
    m_values->setObject(SGString::create(driverString(GL_RENDERER)), "gl.renderer");
    m_values->setObject(SGString::create(driverString(GL_VERSION)), "gl.version");

    m_extensions = driverString(GL_EXTENSIONS);
    // Has to be set before the hasGLExtension calls below, which answer false while it is unset.
    // The extensions text must be in place by then too.
    m_gathered = true;

    m_maxTextureSize = queryLimit(GL_MAX_TEXTURE_SIZE);
    m_values->setObject(SGInteger::create(m_maxTextureSize), "gl.max_texture_size");
    m_maxTextureUnits = queryLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    m_values->setObject(SGInteger::create(m_maxTextureUnits), "gl.max_texture_units");
    m_maxSamplesAllowed = queryLimit(kMaxSamplesApple);
    m_values->setObject(SGInteger::create(m_maxSamplesAllowed), "gl.max_samples_allowed");

    m_supportsPVRTC = hasGLExtension("GL_IMG_texture_compression_pvrtc");
    m_values->setObject(SGBool::create(m_supportsPVRTC), "gl.supports_PVRTC");
    // Set without asking the driver, unlike the flags around it.
    m_supportsNPOT = true;
    m_values->setObject(SGBool::create(m_supportsNPOT), "gl.supports_NPOT");
    m_supportsBGRA8888 = hasGLExtension("GL_IMG_texture_format_BGRA888");
    m_values->setObject(SGBool::create(m_supportsBGRA8888), "gl.supports_BGRA8888");
    m_supportsDiscardFramebuffer = hasGLExtension("GL_EXT_discard_framebuffer");
    m_values->setObject(SGBool::create(m_supportsDiscardFramebuffer),
                        "gl.supports_discard_framebuffer");
    // The name has no vendor prefix, so the substring search accepts GL_OES_vertex_array_object as
    // well as GL_ARB_vertex_array_object.
    m_supportsVertexArrayObject = hasGLExtension("vertex_array_object");
    m_values->setObject(SGBool::create(m_supportsVertexArrayObject),
                        "gl.supports_vertex_array_object");
}

bool SGConfiguration::hasGLExtension(const std::string& name) const {
    if (!m_gathered) {
        return false;
    }
    return m_extensions.find(name) != std::string::npos;
}

std::string SGConfiguration::getString(const std::string& key,
                                       const std::string& defaultValue) const {
    // A null lookup result or a value of another class makes the cast null and leads to the
    // default; numbers are not turned into text.
    if (const auto* text = dynamic_cast<const SGString*>(m_values->objectForKey(key))) {
        return text->getCString();
    }
    return defaultValue;
}

bool SGConfiguration::getBool(const std::string& key, bool defaultValue) const {
    // Numeric values are not tried here, so a stored SGInteger gives the default. A text "0" gives
    // false and "1" gives true, whatever the default is.
    const SGObject* value = m_values->objectForKey(key);
    if (const auto* flag = dynamic_cast<const SGBool*>(value)) {
        return flag->getValue();
    }
    if (const auto* text = dynamic_cast<const SGString*>(value)) {
        return text->boolValue();
    }
    return defaultValue;
}

double SGConfiguration::getNumber(const std::string& key, double defaultValue) const {
    const SGObject* value = m_values->objectForKey(key);
    // Classes are tried in turn, and a SGBool matches none of them. A text "30" reads as 30.0, and
    // an empty text reads as 0 rather than as the default.
    if (const auto* number = dynamic_cast<const SGDouble*>(value)) {
        return number->getValue();
    }
    if (const auto* integer = dynamic_cast<const SGInteger*>(value)) {
        return integer->getValue();
    }
    if (const auto* text = dynamic_cast<const SGString*>(value)) {
        return text->doubleValue();
    }
    return defaultValue;
}

}  // namespace sg
