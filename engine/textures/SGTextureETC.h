#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/base/SGObject.h"

namespace sg {

// Reader of ETC-compressed ".pkm" files. ETC textures are not supported: every file fails, so the
// name and sizes stay 0.
class SGTextureETC : public SGObject {
public:
    SGTextureETC();

    // False for every path.
    bool initWithFile(const char* path);

    GLuint getName() const { return m_name; }
    std::uint32_t getWidth() const { return m_width; }
    std::uint32_t getHeight() const { return m_height; }

    SGTextureETC(const SGTextureETC&) = delete;
    SGTextureETC& operator=(const SGTextureETC&) = delete;

private:
    GLuint m_name;
    std::uint32_t m_width;
    std::uint32_t m_height;
};

}  // namespace sg
