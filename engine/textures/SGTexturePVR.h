#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

#include "engine/textures/PVRFormatDescription.h"
#include "engine/base/SGObject.h"
#include "engine/textures/TexturePixelFormat.h"

namespace sg {

// Reads a PowerVR texture file (version-2 "PVR!" or version-3 layout; plain, ".gz" or ".ccz"), finds
// every mipmap level in the file data and uploads the levels to one GL texture. Parsing needs no GL
// context; headers and level lengths are checked against the bytes given. Main thread only.
class SGTexturePVR : public SGObject {
public:
    // Most levels a file may hold; a file describing more fails.
    static constexpr std::uint32_t kMaxMipmaps = 16;
    static constexpr std::size_t kHeaderLength = 52;

    // What the driver supports, as the parse and the upload see it.
    struct Capabilities {
        bool npot;
        bool pvrtc;
        bool bgra8888;
        // The engine configuration's answers (all false before the GL information is gathered).
        static Capabilities fromConfiguration();
    };

    // One level: a pointer into the file data and its byte length.
    struct Mipmap {
        const unsigned char* address;
        std::uint32_t length;
    };

    // No description, no levels, no name, flags false.
    SGTexturePVR();
    // Deletes the GL texture through the state cache unless a texture took the name.
    ~SGTexturePVR() override;

    // Reads the file (CCZ or gzip container when its file name, lower-cased, contains ".ccz" or
    // ".gz"), parses it and uploads it. False on any failure; the caller still releases the reader.
    // The file data is freed before returning, so level addresses are null afterwards.
    bool initWithContentsOfFile(const char* path);
    // Version-2 parse, then version-3 when that fails, with the given or the configured capabilities.
    bool unpackPVRData(const unsigned char* data, std::size_t length, const Capabilities& capabilities);
    bool unpackPVRv2Data(const unsigned char* data, std::size_t length);
    bool unpackPVRv2Data(const unsigned char* data, std::size_t length, const Capabilities& capabilities);
    bool unpackPVRv3Data(const unsigned char* data, std::size_t length);
    bool unpackPVRv3Data(const unsigned char* data, std::size_t length, const Capabilities& capabilities);
    // Uploads every level (GL context current). True with no levels (no texture made); false when
    // a compressed format lacks driver support, an uncompressed level is shorter than its pixels
    // need, or GL reports an error.
    bool createGLTexture();

    // Bytes a level of width x height pixels takes: PVRTC4 in 4 x 4 blocks, PVRTC2 in 8 x 4 blocks,
    // others pixel by pixel; at least 2 blocks each way. Saturates instead of wrapping.
    static std::uint64_t levelByteCount(TexturePixelFormat format, std::uint32_t width, std::uint32_t height);

    std::uint32_t getNumberOfMipmaps() const { return m_numberOfMipmaps; }
    // Level i (i below the number of mipmaps).
    const Mipmap& getMipmap(std::uint32_t i) const { return m_mipmaps[i]; }
    std::uint32_t getWidth() const { return m_width; }
    std::uint32_t getHeight() const { return m_height; }
    GLuint getName() const { return m_name; }
    bool isRetainName() const { return m_retainName; }
    // Set once a texture owns the GL name; the destructor then leaves it alone.
    void setRetainName(bool retainName) { m_retainName = retainName; }
    TexturePixelFormat getFormat() const { return m_format; }
    // The format description of the parsed file, or null.
    const PVRFormatDescription* getFormatDescription() const { return m_formatDescription; }

    SGTexturePVR(const SGTexturePVR&) = delete;
    SGTexturePVR& operator=(const SGTexturePVR&) = delete;

private:
    void reset();
    void deleteName();
    bool addMipmap(const unsigned char* address, std::uint64_t length);

    Mipmap m_mipmaps[kMaxMipmaps];
    std::uint32_t m_numberOfMipmaps;
    std::uint32_t m_width;
    std::uint32_t m_height;
    GLuint m_name;
    bool m_retainName;
    TexturePixelFormat m_format;
    const PVRFormatDescription* m_formatDescription;
    Capabilities m_capabilities;
};

}  // namespace sg
