/*
 * Builds a GL program from source text and sends it uniform values, leaving out uploads that would
 * repeat the last one. Building runs compile, attribute binding, link and uniform lookup in that
 * order, each step relying on the GL names the earlier ones stored. A draw then calls use() before
 * the setters: glUniform calls act on whichever program is current, while m_uniformCache records
 * the value for this object, so setting one with another program current would make the record
 * wrong. setUniformsForBuiltins feeds matrices, frame time and random numbers through those same
 * setters.
 */
#include "engine/gl/SGGLProgram.h"

#include "engine/base/SGLog.h"
#include "engine/director/SGDirector.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/platform/SGGLContext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sg {

namespace {

// Vertex shaders work at full precision: positions far along a run (past 65,504, the largest
// 16-bit float) and the camera's translation must survive. Fragment shaders keep medium precision.
constexpr const char kVertexPrecision[] = "precision highp float;\n";
// GLSL ES gives fragment shaders no default float precision, so a source with unqualified floats
// would not compile without this line.
constexpr const char kFragmentPrecision[] = "precision mediump float;\n";
// Both stages declare the built-in uniforms with one precision each, as GL ES requires of a uniform
// the two stages share: the matrices at high precision where the fragment stage has it, the time
// and random values at medium precision.
constexpr const char kUniformHeader[] =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "uniform highp mat4 SG_PMatrix;\n"
    "uniform highp mat4 SG_MVMatrix;\n"
    "uniform highp mat4 SG_MVPMatrix;\n"
    "#else\n"
    "uniform mat4 SG_PMatrix;\n"
    "uniform mat4 SG_MVMatrix;\n"
    "uniform mat4 SG_MVPMatrix;\n"
    "#endif\n"
    "uniform mediump vec4 SG_Time;\n"
    "uniform mediump vec4 SG_SinTime;\n"
    "uniform mediump vec4 SG_CosTime;\n"
    "uniform mediump vec4 SG_Random01;\n"
    "//SG INCLUDES END\n\n";

// GL's log length counts the terminating null, so 1 means an empty log. The written count leaves
// the null out: for "error" the length is 6, written is 5, and the resize trims the spare byte.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, &text[0]);
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, &text[0]);
    text.resize(static_cast<std::size_t>(written));
    return text;
}

// The message, then the driver's log one line at a time: each line escaped on its own, so the
// driver's text reads as it was written but can carry no control byte.
void logWithDriverText(const std::string& message, const std::string& driverText) {
    SGLog::line(stdout, "", message);
    std::string::size_type start = 0;
    // "a\nb\n" logs "a" and "b": after the last newline start equals the size, so no empty line
    // follows. Blank lines inside the text are kept.
    while (start < driverText.size()) {
        std::string::size_type end = driverText.find('\n', start);
        if (end == std::string::npos) {
            end = driverText.size();
        }
        SGLog::line(stdout, "", driverText.substr(start, end - start));
        start = end + 1;
    }
}

// The director's total frames times its animation interval, in seconds.
float builtinTimeSeconds() {
    const SGDirector* director = SGDirector::sharedDirector();
    // Multiplied as doubles and narrowed once, to keep precision at high frame counts. 600 frames
    // at 1/60 give 10 seconds, however long they really took.
    return static_cast<float>(static_cast<double>(director->getTotalFrames()) * director->getAnimationInterval());
}

// r / 2^31 for a C library rand() result; r near RAND_MAX would round up to 1, so it is kept below.
float randomUnit() {
    constexpr float kScale = 1.0f / 2147483648.0f;
    // 1 - 2^-24, the largest float below 1. A rand() of 2147483647 converts to the float
    // 2147483648 and would scale to exactly 1.
    constexpr float kBelowOne = 1.0f - 1.0f / 16777216.0f;
    const float value = static_cast<float>(std::rand()) * kScale;
    return value < kBelowOne ? value : kBelowOne;
}

}  // namespace

SGGLProgram::SGGLProgram()
    : m_program(0), m_vertexShader(0), m_fragmentShader(0), m_usesTime(false) {
    // 0 can be a real location, unlike the -1 of a missing uniform, so setUniformsForBuiltins must
    // wait until updateUniforms has filled the slots.
    for (GLint& location : m_uniforms) {
        location = 0;
    }
}

SGGLProgram::~SGGLProgram() {
    // Names of a context that is gone may name objects of the current one: left alone.
    if (m_contextGeneration != SGGLContext::generation()) {
        return;
    }
    // Shaders are still held only when link() was never reached, since it zeroes both names.
    if (m_vertexShader != 0) {
        glDeleteShader(m_vertexShader);
    }
    if (m_fragmentShader != 0) {
        glDeleteShader(m_fragmentShader);
    }
    if (m_program != 0) {
        deleteProgram(m_program);
    }
}

bool SGGLProgram::initWithShaderSources(const char* vertexSource, const char* fragmentSource) {
    m_program = glCreateProgram();
    // Recorded before any early return, so that the destructor also deletes the program of a
    // failed build.
    m_contextGeneration = SGGLContext::generation();
    if (m_program == 0) {
        SGLog::print("[SGGLProgram] cannot create a GL program (error 0x%x)", glGetError());
        return false;
    }
    m_vertexShader = 0;
    m_fragmentShader = 0;
    bool compiled = true;
    if (vertexSource != nullptr) {
        compiled = compileShader(&m_vertexShader, GL_VERTEX_SHADER, vertexSource);
    }
    if (compiled && fragmentSource != nullptr) {
        compiled = compileShader(&m_fragmentShader, GL_FRAGMENT_SHADER, fragmentSource);
    }
    // compileShader has already deleted and zeroed the shader that failed, so only a vertex shader
    // can be left over. The program object stays for the destructor.
    if (!compiled) {
        if (m_vertexShader != 0) {
            glDeleteShader(m_vertexShader);
            m_vertexShader = 0;
        }
        return false;
    }
    if (m_vertexShader != 0) {
        glAttachShader(m_program, m_vertexShader);
    }
    if (m_fragmentShader != 0) {
        glAttachShader(m_program, m_fragmentShader);
    }
    // A new program's uniforms start at zero; values remembered from an earlier one would make the
    // setters skip uploads it needs.
    m_uniformCache.clear();
    return true;
}

bool SGGLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    if (source == nullptr) {
        return false;
    }
    *shader = glCreateShader(type);
    if (*shader == 0) {
        SGLog::print("[SGGLProgram] cannot create a GL shader (error 0x%x)", glGetError());
        return false;
    }
    const GLchar* precision = type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision;
    // GL joins the three strings, and the null length array means each ends at its terminator. The
    // precision comes first so that it covers the header too. A source cannot carry its own
    // #version, which would have to precede everything else, and must declare SG_Texture0 itself,
    // as the header does not.
    const GLchar* sources[] = {precision, kUniformHeader, source};
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        const char* kind = type == GL_VERTEX_SHADER ? "vertex" : "fragment";
        // The log is read before the delete, which would take it away with the shader.
        logWithDriverText(std::string("[SGGLProgram] failed to compile ") + kind + " shader:", shaderLog(*shader));
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}

void SGGLProgram::addAttribute(const char* name, GLuint location) {
    // A binding takes effect at the next link, so this has to come between initWithShaderSources
    // and link().
    glBindAttribLocation(m_program, location, name);
}

bool SGGLProgram::link() {
    glLinkProgram(m_program);
    // An attached shader is only marked for deletion and goes when the program does, so the linked
    // result is unaffected.
    if (m_vertexShader != 0) {
        glDeleteShader(m_vertexShader);
    }
    if (m_fragmentShader != 0) {
        glDeleteShader(m_fragmentShader);
    }
    m_vertexShader = 0;
    m_fragmentShader = 0;

    GLint status = 0;
    // Without a program status stays 0, and the failure path below reports it with an empty log.
    if (m_program != 0) {
        glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    }
    if (status != GL_TRUE) {
        logWithDriverText("[SGGLProgram] failed to link program " + std::to_string(m_program) + ":",
                          m_program != 0 ? programLog(m_program) : std::string());
        return false;
    }
    return true;
}

void SGGLProgram::updateUniforms() {
    for (int i = 0; i < kUniformCount; ++i) {
        m_uniforms[i] = glGetUniformLocation(m_program, kBuiltinUniformNames[i]);
    }
    m_usesTime = m_uniforms[kUniformTime] != -1 || m_uniforms[kUniformSinTime] != -1 ||
                 m_uniforms[kUniformCosTime] != -1;
    // Has to precede the sampler upload, which writes to the current program.
    use();
    setUniform1i(m_uniforms[kUniformSampler], 0);
}

void SGGLProgram::use() { useProgram(m_program); }

GLint SGGLProgram::getUniformLocation(const char* name) const {
    return glGetUniformLocation(m_program, name);
}

// Records the bytes before anything is sent, so a caller that gets true must upload them, or later
// calls with the same value will be skipped wrongly. The size counts as well: after two vectors
// (32 bytes), setting one (16 bytes) at that location uploads again. Comparison is by bit pattern,
// so 0.0 and -0.0 differ.
bool SGGLProgram::updateUniformLocation(GLint location, const void* bytes, std::size_t byteCount) {
    if (location < 0) {
        return false;
    }
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    auto found = m_uniformCache.find(location);
    if (found == m_uniformCache.end()) {
        m_uniformCache.emplace(location, std::vector<unsigned char>(data, data + byteCount));
        return true;
    }
    std::vector<unsigned char>& stored = found->second;
    if (stored.size() == byteCount && std::memcmp(stored.data(), data, byteCount) == 0) {
        return false;
    }
    stored.assign(data, data + byteCount);
    return true;
}

void SGGLProgram::setUniform1i(GLint location, GLint value) {
    if (updateUniformLocation(location, &value, sizeof(value))) {
        glUniform1i(location, value);
    }
}

void SGGLProgram::setUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    // Packed like one vector of setUniform4fv, so both setters compare equal for the same location
    // and values.
    const GLfloat values[4] = {x, y, z, w};
    if (updateUniformLocation(location, values, sizeof(values))) {
        glUniform4f(location, x, y, z, w);
    }
}

void SGGLProgram::setUniform4fv(GLint location, const GLfloat* values, GLsizei count) {
    // Checked before the cast, which would turn a negative count into a huge size.
    if (count <= 0) {
        return;
    }
    const std::size_t bytes = sizeof(GLfloat) * 4 * static_cast<std::size_t>(count);
    if (updateUniformLocation(location, values, bytes)) {
        glUniform4fv(location, count, values);
    }
}

void SGGLProgram::setUniformMatrix4fv(GLint location, const GLfloat* matrix) {
    if (updateUniformLocation(location, matrix, sizeof(GLfloat) * 16)) {
        // GL ES 2 accepts only GL_FALSE for transpose, so the 16 floats must already be in column
        // order.
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
    }
}

void SGGLProgram::setUniformsForBuiltins() {
    Mat4 projection;
    Mat4 modelview;
    Mat4 mvp;
    matrixStackGet(MatrixModeProjection, &projection);
    matrixStackGet(MatrixModeModelview, &modelview);
    Mat4::multiply(&mvp, &projection, &modelview);
    // GL gets both at the director's clip scale; the stacks keep their own matrices.
    const float clipScale = matrixStackClipScale();
    // Scaled after the product is taken; scaling the projection first would bring the factor into
    // mvp twice.
    matrixScaleUniformly(&projection, clipScale);
    matrixScaleUniformly(&mvp, clipScale);

    setUniformMatrix4fv(m_uniforms[kUniformPMatrix], projection.mat);
    setUniformMatrix4fv(m_uniforms[kUniformMVMatrix], modelview.mat);
    setUniformMatrix4fv(m_uniforms[kUniformMVPMatrix], mvp.mat);

    if (m_usesTime) {
        const float t = builtinTimeSeconds();
        // At t = 10 this sends (1, 10, 20, 40).
        setUniform4f(m_uniforms[kUniformTime], t / 10.0f, t, t * 2.0f, t * 4.0f);
        setUniform4f(m_uniforms[kUniformSinTime], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
        setUniform4f(m_uniforms[kUniformCosTime], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
    }

    if (m_uniforms[kUniformRandom01] != -1) {
        // Drawn into named values because C++ leaves the evaluation order of arguments open. Each
        // call takes four numbers from rand(), so the sequence other users of rand() see depends
        // on these draws.
        const float r0 = randomUnit();
        const float r1 = randomUnit();
        const float r2 = randomUnit();
        const float r3 = randomUnit();
        setUniform4f(m_uniforms[kUniformRandom01], r0, r1, r2, r3);
    }
}

}  // namespace sg
