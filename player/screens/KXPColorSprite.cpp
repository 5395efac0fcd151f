/*
 * Packs a colour into a single 16-bit pixel and builds a sprite of the requested size on it.
 */
#include "player/screens/KXPColorSprite.h"

#include "engine/math/SGRect.h"
#include "engine/sprites/SGSprite.h"
#include "engine/textures/SGTexture2D.h"

// For example, 255, 128, 0, 255 packs as 31 << 11 | 16 << 6 | 0 | 1, which is 0xFC01.
sg::SGSprite* createColorSprite(const sg::SGSize& size, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    // One 16-bit pixel: the colour's upper five bits per channel and a one-bit alpha.
    const std::uint16_t pixel = static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) |
                                                           (a >= 128 ? 1 : 0));
    auto* texture = new sg::SGTexture2D();
    texture->initWithData(&pixel, sg::kTexturePixelFormatRGB5A1, 1, 1, sg::SGSize(1.0f, 1.0f));
    sg::SGSprite* sprite = sg::SGSprite::createWithTexture(texture, sg::SGRect(0.0f, 0.0f, size.width, size.height));
    // Gives up the reference held since new, once the sprite has been made.
    texture->release();
    return sprite;
}
