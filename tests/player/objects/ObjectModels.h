#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeString.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/platform/SGPNGWriter.h"
#include "engine/sprites/SGSpriteFrameCache.h"
#include "tests/engine/SpriteTestTextures.h"
#include "tests/support/TempDir.h"

namespace objects_test {

// Sets an attribute of the given class silently; a missing or differently typed one fails the test.
template <class Attribute, class Value>
void set(KXModel& model, const char* name, const Value& value)
{
    auto* attribute = dynamic_cast<Attribute*>(model.attribute(name));
    if (!attribute) {
        ADD_FAILURE() << "no " << name << " on " << model.className();
        return;
    }
    attribute->setValue(value, true);
}

inline void setText(KXModel& model, const char* name, const std::string& text)
{
    set<KXAttributeString>(model, name, text);
}

// Caches a frame for the sprite: a width x height texture of one colour.
inline void cacheColourFrame(const KXModelSprite& sprite, int width, int height, sg::sgColor4B colour)
{
    sg::SGTexture2D* texture = kxtest::makeTexture(width, height, [colour](int, int) { return colour; });
    sg::SGDictionary* frame = sg::SGDictionary::create();
    frame->setObject(sg::SGString::create("{{0,0},{" + std::to_string(width) + "," + std::to_string(height) + "}}"),
                     "frame");
    sg::SGDictionary* frames = sg::SGDictionary::create();
    frames->setObject(frame, sprite.frameName());
    sg::SGDictionary* metadata = sg::SGDictionary::create();
    metadata->setObject(sg::SGString::create("2"), "format");
    sg::SGDictionary* sheet = sg::SGDictionary::create();
    sheet->setObject(metadata, "metadata");
    sheet->setObject(frames, "frames");
    sg::SGSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithDictionary(sheet, texture);
}

// A container with one sprite per colour, each frame a width x height texture of that colour.
inline std::shared_ptr<KXModelSpriteContainer> colourContainer(int width, int height,
                                                               const std::vector<sg::sgColor4B>& colours)
{
    auto container = KXModelController::shared()->createModel<KXModelSpriteContainer>();
    for (const sg::sgColor4B& colour : colours) {
        auto sprite = KXModelController::shared()->createModel<KXModelSprite>();
        container->addChild(sprite, true);
        cacheColourFrame(*sprite, width, height, colour);
    }
    return container;
}

// A registered font model whose file in the store's data folder has the glyphs '0' to '9', each a
// white 8 x 8 square advancing 9 points.
inline std::shared_ptr<KXModelFont> writeDigitFont(const kxtest::TempDir& dir)
{
    auto font = KXModelController::shared()->createModel<KXModelFont>();
    std::string fnt = "info face=\"Digits\" size=8\n"
                      "common lineHeight=8 base=8 scaleW=8 scaleH=8 pages=1\n"
                      "page id=0 file=\"digits.png\"\n";
    for (int c = '0'; c <= '9'; ++c) {
        fnt += "char id=" + std::to_string(c) + " x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=9 page=0\n";
    }
    dir.write("fonts/KXModelFont_ID" + std::to_string(font->id()) + ".fnt", fnt);
    std::vector<std::uint8_t> page(8 * 8 * 4, 255);
    EXPECT_TRUE(sg::SGPNGWriter::writeRGBA(dir.file("fonts/digits.png"), page.data(), 8, 8, false));
    return font;
}

} // namespace objects_test
