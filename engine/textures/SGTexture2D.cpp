/*
 * Wraps one GL texture and fills it from raw pixels, from an SGImage or from a PVR file. An image
 * is first converted to the chosen pixel format and then takes the raw pixel route, while a PVR
 * file is uploaded by its reader, whose GL name this object takes over. Each name is stored with
 * the context generation it was made in, which later decides whether it may be deleted. Two
 * process-wide settings, the default pixel format and the PVR premultiplied flag, are read at load
 * time, so changing them affects later loads only.
 */
#include "engine/textures/SGTexture2D.h"

#include "engine/platform/SGGLContext.h"

#include <vector>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/gl/GLStateCache.h"
#include "engine/director/SGConfiguration.h"
#include "engine/director/SGDirector.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/textures/SGImage.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/textures/SGTextureETC.h"
#include "engine/textures/SGTexturePVR.h"
#include "engine/textures/TexturePixelConversion.h"

namespace sg {

namespace {

TexturePixelFormat s_defaultPixelFormat = kTexturePixelFormatRGBA8888;
bool s_pvrHasPremultipliedAlpha = false;

}  // namespace

SGTexture2D::SGTexture2D()
    : m_pixelFormat(kTexturePixelFormatRGBA8888),
      m_pixelsWide(0),
      m_pixelsHigh(0),
      m_name(0),
      m_maxS(0.0f),
      m_maxT(0.0f),
      m_hasPremultipliedAlpha(false),
      m_hasMipmaps(false),
      m_shaderProgram(nullptr) {}

SGTexture2D::~SGTexture2D() {
    if (m_shaderProgram != nullptr) {
        m_shaderProgram->release();
    }
    deleteName();
}

// Clears the name even when it is not deleted, so a second call does nothing and the next upload
// starts from 0.
void SGTexture2D::deleteName() {
    if (m_name != 0) {
        // A name of a context that is gone may name a texture of the current one: left alone.
        if (m_nameGeneration == SGGLContext::generation()) {
            deleteTexture(m_name);
        }
        m_name = 0;
    }
}

TexturePixelFormat SGTexture2D::getPixelFormat() const { return m_pixelFormat; }
std::uint32_t SGTexture2D::getPixelsWide() const { return m_pixelsWide; }
std::uint32_t SGTexture2D::getPixelsHigh() const { return m_pixelsHigh; }
GLuint SGTexture2D::getName() const { return m_name; }
float SGTexture2D::getMaxS() const { return m_maxS; }
void SGTexture2D::setMaxS(float maxS) { m_maxS = maxS; }
float SGTexture2D::getMaxT() const { return m_maxT; }
void SGTexture2D::setMaxT(float maxT) { m_maxT = maxT; }

// A picture 200 pixels wide at a scale factor of 2 reports 100 points; m_contentSize itself stays
// in pixels.
SGSize SGTexture2D::getContentSize() const {
    const float factor = SGDirector::sharedDirector()->getContentScaleFactor();
    return SGSize(m_contentSize.width / factor, m_contentSize.height / factor);
}

SGGLProgram* SGTexture2D::getShaderProgram() const { return m_shaderProgram; }

void SGTexture2D::setShaderProgram(SGGLProgram* program) {
    // Retaining first matters when the same program is set again: releasing first could drop its
    // last reference and destroy it before it is kept.
    if (program != nullptr) {
        program->retain();
    }
    if (m_shaderProgram != nullptr) {
        m_shaderProgram->release();
    }
    m_shaderProgram = program;
}

bool SGTexture2D::initWithData(const void* data, TexturePixelFormat pixelFormat, std::uint32_t pixelsWide,
                               std::uint32_t pixelsHigh, const SGSize& contentSize) {
    // Must be set before the upload, as it tells GL how rows are padded. An RGB888 row of 3 pixels
    // has 9 bytes; at GL's default alignment of 4 the driver would step 12 bytes a row and skew
    // the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentForFormat(pixelFormat, pixelsWide));

    deleteName();
    glGenTextures(1, &m_name);
    m_nameGeneration = SGGLContext::generation();
    bindTexture2D(m_name);
    // GL's initial minifying filter expects mipmaps, and a texture with just level 0 would be
    // incomplete under it. OpenGL ES 2 also requires edge clamping for sizes that are not powers
    // of two, unless an extension lifts that.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    if (isRawPixelFormat(pixelFormat)) {
        // OpenGL ES 2 wants the internal format equal to the data format, so one value serves for
        // both.
        const GLenum format = glFormatForPixelFormat(pixelFormat);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(pixelsWide),
                     static_cast<GLsizei>(pixelsHigh), 0, format, glTypeForPixelFormat(pixelFormat), data);
    }

    m_contentSize = contentSize;
    m_pixelFormat = pixelFormat;
    m_pixelsWide = pixelsWide;
    m_pixelsHigh = pixelsHigh;
    // The share of the texture the picture covers: 100 pixels of content in a texture 128 wide
    // give 0.78125. A zero side gives 0 instead of a division by zero.
    m_maxS = pixelsWide != 0 ? contentSize.width / static_cast<float>(pixelsWide) : 0.0f;
    m_maxT = pixelsHigh != 0 ? contentSize.height / static_cast<float>(pixelsHigh) : 0.0f;
    m_hasPremultipliedAlpha = false;
    m_hasMipmaps = false;
    setShaderProgram(SGShaderCache::sharedShaderCache()->programForKey(BuiltinShaderKey::PositionTexture));
    return true;
}

bool SGTexture2D::initWithImage(SGImage* image) {
    if (image == nullptr || image->getData() == nullptr) {
        return false;
    }
    const std::uint32_t width = image->getWidth();
    const std::uint32_t height = image->getHeight();
    const int maxTextureSize = SGConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (width > static_cast<std::uint32_t>(maxTextureSize) || height > static_cast<std::uint32_t>(maxTextureSize)) {
        return false;
    }

    TexturePixelFormat format;
    // SGImage raises this flag for any pixels it stores, even opaque ones, so an opaque picture
    // also takes the process-wide default format.
    if (image->hasAlpha()) {
        format = s_defaultPixelFormat;
    } else {
        format = image->getBitsPerComponent() >= 8 ? kTexturePixelFormatRGB888 : kTexturePixelFormatRGB565;
    }

    // Has to outlive initWithData below, because pixels may point into it. When the conversion
    // returns false, the image's own bytes are uploaded.
    std::vector<std::uint8_t> converted;
    const void* pixels = image->getData();
    if (convertImagePixels(image->getData(), static_cast<std::size_t>(width) * height, image->hasAlpha(), format,
                           &converted)) {
        pixels = converted.data();
    }
    initWithData(pixels, format, width, height,
                 SGSize(static_cast<float>(width), static_cast<float>(height)));
    // Set after initWithData, which resets the flag to false.
    m_hasPremultipliedAlpha = image->isPremultipliedAlpha();
    return true;
}

bool SGTexture2D::initWithPVRFile(const char* path) {
    SGTexturePVR* reader = new SGTexturePVR();
    if (!reader->initWithContentsOfFile(path)) {
        reader->release();
        return false;
    }
    // The reader is released below while its GL name lives on in this texture, so it is told to
    // leave the name alone.
    reader->setRetainName(true);
    // The old texture goes only after the file has been read, so a failed load leaves this object
    // as it was.
    deleteName();
    m_maxS = 1.0f;
    m_maxT = 1.0f;
    m_pixelsWide = reader->getWidth();
    m_pixelsHigh = reader->getHeight();
    m_name = reader->getName();
    m_nameGeneration = SGGLContext::generation();
    m_contentSize = SGSize(static_cast<float>(m_pixelsWide), static_cast<float>(m_pixelsHigh));
    m_hasPremultipliedAlpha = s_pvrHasPremultipliedAlpha;
    m_pixelFormat = reader->getFormat();
    m_hasMipmaps = reader->getNumberOfMipmaps() > 1;
    reader->release();
    return true;
}

bool SGTexture2D::initWithETCFile(const char* path) {
    SGTextureETC* reader = new SGTextureETC();
    const bool loaded = reader->initWithFile(path);
    reader->release();
    return loaded;
}

void SGTexture2D::setNearestFilter() {
    bindTexture2D(m_name);
    // A magnifying filter has no mipmap variants, so only the minifying one depends on
    // m_hasMipmaps. Asking for mipmaps that do not exist would make the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void SGTexture2D::setDefaultPixelFormat(TexturePixelFormat format) { s_defaultPixelFormat = format; }
TexturePixelFormat SGTexture2D::getDefaultPixelFormat() { return s_defaultPixelFormat; }
void SGTexture2D::setPVRv2PremultipliedAlpha(bool premultiplied) { s_pvrHasPremultipliedAlpha = premultiplied; }
bool SGTexture2D::getPVRv2PremultipliedAlpha() { return s_pvrHasPremultipliedAlpha; }

}  // namespace sg
