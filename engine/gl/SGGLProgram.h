#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/gl/GLStateCache.h"
#include "engine/base/SGObject.h"

namespace sg {

// Slots of the built-in uniforms whose locations a program looks up after linking.
enum BuiltinUniform {
    kUniformPMatrix = 0,
    kUniformMVMatrix,
    kUniformMVPMatrix,
    kUniformTime,
    kUniformSinTime,
    kUniformCosTime,
    kUniformRandom01,
    kUniformSampler,
    kUniformCount,
};

// Names of the built-in uniforms, in the order of BuiltinUniform.
inline constexpr const char* kBuiltinUniformNames[kUniformCount] = {
    "SG_PMatrix", "SG_MVMatrix", "SG_MVPMatrix", "SG_Time",
    "SG_SinTime", "SG_CosTime",  "SG_Random01",  "SG_Texture0",
};

// Attribute names the built-in shaders use (the circle shader spells its coordinates "a_texcoord").
inline constexpr const char kAttributeNamePosition[] = "a_position";
inline constexpr const char kAttributeNameColor[] = "a_color";
inline constexpr const char kAttributeNameTexCoord[] = "a_texCoord";

// One GL program object built from a vertex and a fragment shader source. Each source gets a
// precision statement (high for a vertex shader, medium for a fragment shader) and the SG_ uniform
// declarations in front of it. Uniform setters remember the bytes last sent to each location and
// skip uploads that would send the same bytes again.
// Build order: initWithShaderSources, addAttribute for each attribute, link, updateUniforms.
// Main thread only, with the GL context current.
class SGGLProgram : public SGObject {
public:
    SGGLProgram();
    // Deletes the GL program through the state cache.
    ~SGGLProgram() override;

    // Creates the program and compiles and attaches each given source (null: none). False, with
    // the compiler's log printed, when the program cannot be created or a source fails to compile;
    // the program is then unusable.
    bool initWithShaderSources(const char* vertexSource, const char* fragmentSource);
    void addAttribute(const char* name, GLuint location);
    // Links and deletes the shaders. False, with the linker's log printed, when linking fails.
    bool link();
    // Looks the built-in uniforms up, makes the program current and points SG_Texture0 at unit 0.
    void updateUniforms();
    // Makes the program current through the state cache.
    void use();

    GLint getUniformLocation(const char* name) const;

    void setUniform1i(GLint location, GLint value);
    void setUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
    void setUniform4fv(GLint location, const GLfloat* values, GLsizei count);
    void setUniformMatrix4fv(GLint location, const GLfloat* matrix);
    // Sends the projection, modelview and their product, the time values (only when the program
    // uses them) and four random numbers in [0, 1) (only when it has SG_Random01).
    void setUniformsForBuiltins();

    // The uniform value cache: true when the bytes differ from those last sent to the location
    // (and remembers them); false for a negative location or unchanged bytes.
    bool updateUniformLocation(GLint location, const void* bytes, std::size_t byteCount);

    GLuint getProgram() const { return m_program; }
    // Location of a built-in uniform, -1 when the linked program lacks it.
    GLint getBuiltinUniformLocation(BuiltinUniform uniform) const { return m_uniforms[uniform]; }
    bool usesTime() const { return m_usesTime; }

private:
    // Compiles one shader into the vertex or fragment field; false for a null source or a failure.
    bool compileShader(GLuint* shader, GLenum type, const char* source);

    GLuint m_program;
    // Context generation the GL objects were made in; from another one they are not deleted.
    std::uint64_t m_contextGeneration = 0;
    GLuint m_vertexShader;
    GLuint m_fragmentShader;
    GLint m_uniforms[kUniformCount];
    std::unordered_map<GLint, std::vector<unsigned char>> m_uniformCache;
    bool m_usesTime;
};

}  // namespace sg
