#include "engine/platform/image/SGPNGImageDecoder.h"

#include <cstring>
#include <new>
#include <vector>

#include <png.h>

namespace sg {

namespace {

struct MemoryInput {
    const std::uint8_t* bytes;
    std::size_t length;
    std::size_t at;
};

void readInput(png_structp png, png_bytep data, png_size_t count) {
    MemoryInput* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (count > input->length - input->at) {
        png_error(png, "truncated");
    }
    std::memcpy(data, input->bytes + input->at, count);
    input->at += count;
}

// Quiet: damage shows as a false result only.
[[noreturn]] void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Reads the header and asks for straight 8-bit RGBA rows: 16-bit samples keep their high byte, with
// no gamma handling at all; palettes, low-bit grey and tRNS are expanded. False on damage or a row
// size other than width x 4. (No C++ objects live here: libpng leaves by longjmp.)
bool readHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height, bool& alpha) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
            png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<png_size_t>(width) * 4;
}

bool readRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// 16-bit files: libpng's simplified reader takes them as linear light and gamma-encodes them on the
// way to 8 bits (mid-grey 0x8080 would become 186); here the high byte is the value.
bool decodeSixteenBit(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryInput input{bytes, length, 0};
    png_set_read_fn(png, &input, readInput);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool alpha = false;
    bool ok = readHeader(png, info, width, height, alpha);
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    ok = ok && width != 0 && height != 0 && pixels <= SGImageDecoder::kMaxPixels;
    std::vector<png_bytep> rows;
    if (ok) {
        try {
            out.pixels.resize(static_cast<std::size_t>(pixels) * 4);
            rows.resize(height);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (ok) {
        for (png_uint_32 row = 0; row < height; ++row) {
            rows[row] = out.pixels.data() + static_cast<std::size_t>(row) * width * 4;
        }
        ok = readRows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        out = SGDecodedImage();
        return false;
    }
    out.width = width;
    out.height = height;
    out.alphaInfo = alpha ? SGImageAlphaInfo::Last : SGImageAlphaInfo::None;
    return true;
}

} // namespace

bool SGPNGImageDecoder::recognizes(const std::uint8_t* bytes, std::size_t length) const {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes && length >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

bool SGPNGImageDecoder::readSize(const std::uint8_t* bytes, std::size_t length, std::uint32_t& width,
                                 std::uint32_t& height) const {
    // The signature, then IHDR as the first chunk: length 13, type, width and height (big-endian).
    if (!recognizes(bytes, length) || length < 24 || std::memcmp(bytes + 8, "\0\0\0\x0dIHDR", 8) != 0) {
        return false;
    }
    const auto word = [bytes](std::size_t at) {
        return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
               (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
    };
    width = word(16);
    height = word(20);
    return true;
}

bool SGPNGImageDecoder::decode(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out) const {
    out = SGDecodedImage();
    if (!recognizes(bytes, length)) {
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, length)) {
        return false;
    }
    if ((image.format & PNG_FORMAT_FLAG_LINEAR) != 0) {
        png_image_free(&image);
        return decodeSixteenBit(bytes, length, out);
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const std::uint64_t pixels = static_cast<std::uint64_t>(image.width) * image.height;
    if (image.width == 0 || image.height == 0 || pixels > kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    // Straight RGBA, 8 bits, sRGB; opaque files get alpha 255 everywhere.
    image.format = PNG_FORMAT_RGBA;
    try {
        out.pixels.resize(static_cast<std::size_t>(pixels) * 4);
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        out = SGDecodedImage();
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), static_cast<png_int_32>(image.width * 4),
                               nullptr)) {
        png_image_free(&image);
        out = SGDecodedImage();
        return false;
    }
    png_image_free(&image);
    out.width = image.width;
    out.height = image.height;
    out.alphaInfo = alpha ? SGImageAlphaInfo::Last : SGImageAlphaInfo::None;
    return true;
}

} // namespace sg
