#pragma once

#include <string>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/base/SGObject.h"

namespace sg {

class SGDictionary;
class SGGLProgram;

// Process-wide cache of the built-in shader programs by key, built on first use with the GL
// context current. A program whose shaders fail to compile or link is left out (its key gives
// null). Nothing evicts entries while the cache lives.
class SGShaderCache : public SGObject {
public:
    SGShaderCache();
    ~SGShaderCache() override;

    // The single cache; the first call creates it and builds the built-in programs.
    static SGShaderCache* sharedShaderCache();
    // Releases the single cache; the next sharedShaderCache() builds everything again.
    static void purgeSharedShaderCache();
    // Drops the single cache after the GL context changed; its programs belong to the old context
    // and are not deleted in the current one. The next sharedShaderCache() builds them again.
    static void forgetContext();

    // Builds the eight built-in programs and stores those that build.
    void loadDefaultShaders();
    // The program stored under the key, or null.
    SGGLProgram* programForKey(const std::string& key) const;

    SGShaderCache(const SGShaderCache&) = delete;
    SGShaderCache& operator=(const SGShaderCache&) = delete;

private:
    SGDictionary* m_programs;
};

}  // namespace sg
