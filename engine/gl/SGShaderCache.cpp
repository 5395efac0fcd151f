/*
 * Compiles a fixed table of shader programs and hands them out by key from one shared, lazily
 * built cache. sharedShaderCache checks the GL context, creates the object if there is none and
 * has loadDefaultShaders pass each table row to buildProgram, storing what comes back. The
 * dictionary then holds the cache's reference to each program, and purging the cache gives those
 * references up.
 */
#include "engine/gl/SGShaderCache.h"

#include <cstdio>

#include "engine/base/SGDictionary.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/shaders/BuiltinShaderSources.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

// Owns one reference; null before the first use and after a purge.
SGShaderCache* s_sharedShaderCache = nullptr;

// One table row. The attribute flags decide which names buildProgram binds, and texCoordName is
// read only when the texture coordinate flag is set.
struct BuiltinProgram {
    const char* key;
    const char* vertexSource;
    const char* fragmentSource;
    unsigned int attributes;
    const char* texCoordName;
};

// Rows may share sources, as three do with kPositionTextureColorVert, yet each row compiles its
// own copy. The flags must cover the inputs of the vertex shader: the linker picks the location of
// an attribute left unbound, and draws using the fixed slots would then miss it.
const BuiltinProgram kBuiltinPrograms[] = {
    {BuiltinShaderKey::PositionTextureColor, shaders::kPositionTextureColorVert,
     shaders::kPositionTextureColorFrag, kVertexAttribFlagPosColorTex, kAttributeNameTexCoord},
    {BuiltinShaderKey::PositionTextureColorAlphaTest, shaders::kPositionTextureColorVert,
     shaders::kPositionTextureColorAlphaTestFrag, kVertexAttribFlagPosColorTex,
     kAttributeNameTexCoord},
    {BuiltinShaderKey::PositionColor, shaders::kPositionColorVert, shaders::kPositionColorFrag,
     kVertexAttribFlagPosition | kVertexAttribFlagColor, kAttributeNameTexCoord},
    {BuiltinShaderKey::PositionTexture, shaders::kPositionTextureVert,
     shaders::kPositionTextureFrag, kVertexAttribFlagPosition | kVertexAttribFlagTexCoords,
     kAttributeNameTexCoord},
    {BuiltinShaderKey::PositionTextureUColor, shaders::kPositionTextureVert,
     shaders::kPositionTextureUColorFrag, kVertexAttribFlagPosition | kVertexAttribFlagTexCoords,
     kAttributeNameTexCoord},
    {BuiltinShaderKey::PositionTextureA8Color, shaders::kPositionTextureColorVert,
     shaders::kPositionTextureA8ColorFrag, kVertexAttribFlagPosColorTex, kAttributeNameTexCoord},
    {BuiltinShaderKey::PositionUColor, shaders::kPositionUColorVert, shaders::kPositionColorFrag,
     kVertexAttribFlagPosition, kAttributeNameTexCoord},
    {BuiltinShaderKey::PositionLengthTextureColor, shaders::kPositionLengthTextureColorVert,
     shaders::kPositionLengthTextureColorFrag, kVertexAttribFlagPosColorTex, "a_texcoord"},
};

// Builds one program in the engine's order; null (program dropped) when it does not build.
SGGLProgram* buildProgram(const BuiltinProgram& entry) {
    SGGLProgram* program = new SGGLProgram();
    if (!program->initWithShaderSources(entry.vertexSource, entry.fragmentSource)) {
        SGLog::print("[SGShaderCache] dropped %s: shaders do not compile", entry.key);
        program->release();
        return nullptr;
    }
    // Bound before link(), where the locations become final. Fixed slots let vertex setup stay the
    // same whichever program is current.
    if (entry.attributes & kVertexAttribFlagPosition) {
        program->addAttribute(kAttributeNamePosition, kVertexAttribPosition);
    }
    if (entry.attributes & kVertexAttribFlagColor) {
        program->addAttribute(kAttributeNameColor, kVertexAttribColor);
    }
    if (entry.attributes & kVertexAttribFlagTexCoords) {
        program->addAttribute(entry.texCoordName, kVertexAttribTexCoords);
    }
    if (!program->link()) {
        SGLog::print("[SGShaderCache] dropped %s: program does not link", entry.key);
        program->release();
        return nullptr;
    }
    // Makes the program current, so after loading the last one built stays in use and a draw has
    // to select its own.
    program->updateUniforms();
    return program;
}

}  // namespace

SGShaderCache::SGShaderCache() : m_programs(new SGDictionary()) {}

SGShaderCache::~SGShaderCache() { m_programs->release(); }

SGShaderCache* SGShaderCache::sharedShaderCache() {
    // Comes before the null test, so that if the check drops the cache, this same call builds a
    // new one.
    syncWithCurrentContext();
    if (s_sharedShaderCache == nullptr) {
        s_sharedShaderCache = new SGShaderCache();
        s_sharedShaderCache->loadDefaultShaders();
    }
    return s_sharedShaderCache;
}

void SGShaderCache::purgeSharedShaderCache() {
    if (s_sharedShaderCache != nullptr) {
        // Programs retained elsewhere survive this; a pointer from programForKey that was not
        // retained may dangle afterwards.
        s_sharedShaderCache->release();
        s_sharedShaderCache = nullptr;
    }
}

void SGShaderCache::forgetContext() {
    // Each program skips deleting its GL objects, which belong to the old context.
    purgeSharedShaderCache();
}

void SGShaderCache::loadDefaultShaders() {
    for (const BuiltinProgram& entry : kBuiltinPrograms) {
        // A row that fails is skipped and the remaining ones are still built.
        if (SGGLProgram* program = buildProgram(entry)) {
            m_programs->setObject(program, entry.key);
            // Gives up the creator's reference, leaving the program to the dictionary's.
            program->release();
        }
    }
}

SGGLProgram* SGShaderCache::programForKey(const std::string& key) const {
    // The unchecked cast holds because loadDefaultShaders stores nothing but SGGLProgram objects.
    // No reference is added for the caller, who must retain the program to keep it beyond a purge.
    return static_cast<SGGLProgram*>(m_programs->objectForKey(key));
}

}  // namespace sg
