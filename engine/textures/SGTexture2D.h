#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/base/SGObject.h"
#include "engine/math/SGSize.h"
#include "engine/textures/TexturePixelFormat.h"

namespace sg {

class SGGLProgram;
class SGImage;

// One GL texture: its pixel format, its size in pixels, the size of the picture inside it and
// whether its colours are premultiplied by alpha. Owns its GL name from the upload until
// destruction. Main thread only, with the GL context current for every upload.
class SGTexture2D : public SGObject {
public:
    // No name, zero sizes, no program, flags false.
    SGTexture2D();
    // Releases the program and deletes the GL texture (when there is one) through the state cache.
    ~SGTexture2D() override;

    virtual TexturePixelFormat getPixelFormat() const;
    virtual std::uint32_t getPixelsWide() const;
    virtual std::uint32_t getPixelsHigh() const;
    virtual GLuint getName() const;
    virtual float getMaxS() const;
    virtual void setMaxS(float maxS);
    virtual float getMaxT() const;
    virtual void setMaxT(float maxT);
    // The content size in points: pixels divided by the director's content scale factor.
    virtual SGSize getContentSize() const;
    virtual SGGLProgram* getShaderProgram() const;
    // Retains the new program before releasing the old one.
    virtual void setShaderProgram(SGGLProgram* program);

    // Uploads raw pixels (data may be null) of a format 0 to 7 with linear filtering and edge
    // clamping; other formats create the name and set the sizes but upload nothing. Always true.
    // A name the texture already had is deleted first.
    bool initWithData(const void* data, TexturePixelFormat pixelFormat, std::uint32_t pixelsWide,
                      std::uint32_t pixelsHigh, const SGSize& contentSize);
    // Converts the image to the wanted format and uploads it. False for a null image, one without
    // pixel data, or one wider or higher than the maximum texture size.
    bool initWithImage(SGImage* image);
    // Takes the GL texture of a PVR file (plain, ".gz" or ".ccz"); false when it cannot be read.
    bool initWithPVRFile(const char* path);
    // ETC files are not supported: always false, the texture unchanged.
    bool initWithETCFile(const char* path);

    SGSize getContentSizeInPixels() const { return m_contentSize; }
    bool hasPremultipliedAlpha() const { return m_hasPremultipliedAlpha; }
    bool hasMipmaps() const { return m_hasMipmaps; }
    // Nearest filtering (nearest mipmap too when the texture has mipmaps).
    void setNearestFilter();

    // Process-wide pixel format for images with alpha; RGBA8888 at start.
    static void setDefaultPixelFormat(TexturePixelFormat format);
    static TexturePixelFormat getDefaultPixelFormat();
    // Process-wide premultiplied-alpha flag given to PVR textures; false at start.
    static void setPVRv2PremultipliedAlpha(bool premultiplied);
    static bool getPVRv2PremultipliedAlpha();

    SGTexture2D(const SGTexture2D&) = delete;
    SGTexture2D& operator=(const SGTexture2D&) = delete;

private:
    void deleteName();

    TexturePixelFormat m_pixelFormat;
    std::uint32_t m_pixelsWide;
    std::uint32_t m_pixelsHigh;
    GLuint m_name;
    // Context generation the name was made in; from another one it is not deleted.
    std::uint64_t m_nameGeneration = 0;
    float m_maxS;
    float m_maxT;
    SGSize m_contentSize;
    bool m_hasPremultipliedAlpha;
    bool m_hasMipmaps;
    SGGLProgram* m_shaderProgram;
};

}  // namespace sg
