#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/math/SGSize.h"
#include "engine/sprites/SGSpriteFrameCache.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/base/SGTypes.h"

namespace kxtest {

// An RGBA8888 texture (autoreleased, not premultiplied) whose texel (x, y), y = 0 the first row,
// has the colour the function gives.
inline sg::SGTexture2D* makeTexture(int width, int height, const std::function<sg::sgColor4B(int, int)>& texel) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const sg::sgColor4B c = texel(x, y);
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    auto* texture = new sg::SGTexture2D();
    texture->initWithData(pixels.data(), sg::kTexturePixelFormatRGBA8888, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height), sg::SGSize(static_cast<float>(width),
                                                                          static_cast<float>(height)));
    texture->autorelease();
    return texture;
}

// 16 x 16: red top left, green top right, blue bottom left, white bottom right (rows from the top).
inline sg::SGTexture2D* makeQuadrantTexture() {
    return makeTexture(16, 16, [](int x, int y) -> sg::sgColor4B {
        if (y < 8) {
            return x < 8 ? sg::sgColor4B{255, 0, 0, 255} : sg::sgColor4B{0, 255, 0, 255};
        }
        return x < 8 ? sg::sgColor4B{0, 0, 255, 255} : sg::sgColor4B{255, 255, 255, 255};
    });
}

// Caches the texture's whole width x height as the sprite frame of that name: a sheet of one
// untrimmed frame (offset (0, 0), source size the frame's).
inline void cacheWholeFrame(const std::string& name, sg::SGTexture2D* texture, int width, int height) {
    const std::string size = "{" + std::to_string(width) + "," + std::to_string(height) + "}";
    sg::SGDictionary* frame = sg::SGDictionary::create();
    frame->setObject(sg::SGString::create("{{0,0}," + size + "}"), "frame");
    frame->setObject(sg::SGString::create("{0,0}"), "offset");
    frame->setObject(sg::SGString::create(size), "sourceSize");
    sg::SGDictionary* frames = sg::SGDictionary::create();
    frames->setObject(frame, name);
    sg::SGDictionary* metadata = sg::SGDictionary::create();
    metadata->setObject(sg::SGString::create("2"), "format");
    sg::SGDictionary* sheet = sg::SGDictionary::create();
    sheet->setObject(metadata, "metadata");
    sheet->setObject(frames, "frames");
    sg::SGSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithDictionary(sheet, texture);
}

} // namespace kxtest
