#pragma once

#include <string>

#include "engine/nodes/SGAtlasNode.h"
#include "engine/labels/SGLabelProtocol.h"

namespace sg {

class SGTexture2D;

// A label of fixed-size glyphs laid out in a grid image from a start character on, one quad per byte
// of the text. Main thread only.
class SGLabelAtlas : public SGAtlasNode, public SGLabelProtocol {
public:
    SGLabelAtlas() = default;
    ~SGLabelAtlas() override = default;

    // Autoreleased; null when the atlas node cannot be set up.
    static SGLabelAtlas* create(const char* text, SGTexture2D* texture, unsigned int itemWidth,
                                unsigned int itemHeight, int startCharacter);
    // Item size in pixels; false when the atlas node cannot be set up.
    bool initWithString(const char* text, SGTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                        int startCharacter);

    // Grows the atlas to the text's byte length when needed (a failure is logged and the text is
    // drawn only as far as the atlas reaches), then lays the quads out.
    void setString(const char* text) override;
    const char* getString() override;
    // One quad per byte: glyph (byte - start character) mod 256 of the grid.
    void updateAtlasValues() override;

    int getStartCharacter() const { return m_startCharacter; }

protected:
    std::string m_string;
    int m_startCharacter = 0;

private:
    SGLabelAtlas(const SGLabelAtlas&) = delete;
    SGLabelAtlas& operator=(const SGLabelAtlas&) = delete;
};

} // namespace sg
