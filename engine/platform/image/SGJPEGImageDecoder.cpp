/*
 * Turns JPEG bytes in memory into 8-bit RGBA rows, or only into a width and height, through
 * libjpeg. Both public paths check the signature with recognizes() before libjpeg sees the data.
 * libjpeg reports fatal errors through a callback that must not return, so each helper arms a
 * setjmp point and onError jumps back to it for cleanup. decode() then copies the malloc'ed pixels
 * into the caller's image and frees them.
 */
#include "engine/platform/image/SGJPEGImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <jpeglib.h>

namespace sg {

namespace {

// base must stay the first member: libjpeg only knows a jpeg_error_mgr pointer, and onError casts
// that pointer back to the whole struct to reach jump.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. The function that called setjmp must
// still be running when this jumps.
[[noreturn]] void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr) {}

// Runs the libjpeg decode; kept free of objects with destructors so the error jump skips nothing.
// pixels is malloc'ed here and freed by the caller; null on failure.
std::uint8_t* decodeJpeg(const std::uint8_t* bytes, std::size_t length, std::uint32_t* width,
                         std::uint32_t* height) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    // Both pointers change after setjmp and are read again after a jump. Without volatile their
    // values would then be indeterminate and the frees below could act on garbage.
    std::uint8_t* volatile pixels = nullptr;
    JSAMPLE* volatile row = nullptr;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    // setjmp answers 0 when first called and 1 when an error jumps back. It is armed before
    // jpeg_create_decompress, since that call can already report an error.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        std::free(row);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(bytes), static_cast<unsigned long>(length));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // libjpeg converts YCCK to CMYK but not to RGB, so four-component files are asked for as CMYK
    // and turned into RGB in the row loop.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // The limit is checked on the header's size, before jpeg_start_decompress and the mallocs
    // below reserve memory for the picture.
    const std::uint64_t count = static_cast<std::uint64_t>(info.image_width) * info.image_height;
    if (info.image_width == 0 || info.image_height == 0 || count > SGImageDecoder::kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_start_decompress(&info);
    const unsigned components = static_cast<unsigned>(info.output_components);
    if ((cmyk && components != 4) || (!cmyk && components != 3)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(count) * 4));
    row = static_cast<JSAMPLE*>(std::malloc(static_cast<std::size_t>(info.output_width) * components));
    // A failed malloc takes the same way out as a libjpeg error; freeing the pointer that is null
    // does nothing.
    if (!pixels || !row) {
        longjmp(errors.jump, 1);
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row};
        // Taken before the read, because jpeg_read_scanlines advances output_scanline. With a
        // width of 100, row 2 starts at byte 2 * 100 * 4 = 800.
        const JDIMENSION y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1) {
            longjmp(errors.jump, 1);
        }
        std::uint8_t* target = pixels + static_cast<std::size_t>(y) * info.output_width * 4;
        for (JDIMENSION x = 0; x < info.output_width; ++x, target += 4) {
            const JSAMPLE* source = row + static_cast<std::size_t>(x) * components;
            if (cmyk) {
                // Adobe files store inverted CMYK: colour = stored component x stored K / 255.
                const unsigned k = source[3];
                // Adding 127 rounds to the nearest value: 150 and k 200 give 30127 / 255 = 118,
                // where plain division would give 117. The largest case, 255 * 255, gives 255 and
                // so fits a byte.
                target[0] = static_cast<std::uint8_t>((source[0] * k + 127) / 255);
                target[1] = static_cast<std::uint8_t>((source[1] * k + 127) / 255);
                target[2] = static_cast<std::uint8_t>((source[2] * k + 127) / 255);
            } else {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
            }
            target[3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // Freed only after jpeg_finish_decompress, which can still jump to the cleanup above; an
    // earlier free would release row twice.
    std::free(row);
    *width = info.output_width;
    *height = info.output_height;
    return pixels;
}

// Reads the markers up to the first scan; no pixel data is decoded.
bool readJpegSize(const std::uint8_t* bytes, std::size_t length, std::uint32_t* width, std::uint32_t* height) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    // No volatile is needed here: the cleanup uses only info, and libjpeg's own memory is all
    // there is to release.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(bytes), static_cast<unsigned long>(length));
    const bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    *width = info.image_width;
    *height = info.image_height;
    jpeg_destroy_decompress(&info);
    return ok;
}

} // namespace

bool SGJPEGImageDecoder::readSize(const std::uint8_t* bytes, std::size_t length, std::uint32_t& width,
                                  std::uint32_t& height) const {
    // A null or unrecognised input stops at the first test and leaves width and height untouched.
    return recognizes(bytes, length) && readJpegSize(bytes, length, &width, &height);
}

bool SGJPEGImageDecoder::recognizes(const std::uint8_t* bytes, std::size_t length) const {
    // The start-of-image marker FF D8 followed by the FF that opens the next marker. The null and
    // length tests come first so that no byte is read past the input.
    return bytes && length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool SGJPEGImageDecoder::decode(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out) const {
    // Cleared first, so a false return leaves an empty image rather than the caller's earlier one.
    out = SGDecodedImage();
    if (!recognizes(bytes, length)) {
        return false;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t* pixels = decodeJpeg(bytes, length, &width, &height);
    if (!pixels) {
        return false;
    }
    // The vector's allocation can throw while pixels is still a raw malloc'ed block, so the
    // handler has to free it before returning.
    try {
        out.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    } catch (const std::bad_alloc&) {
        std::free(pixels);
        out = SGDecodedImage();
        return false;
    }
    std::free(pixels);
    out.width = width;
    out.height = height;
    out.alphaInfo = SGImageAlphaInfo::NoneSkipLast;
    return true;
}

} // namespace sg
