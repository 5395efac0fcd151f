#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/labels/SGLabelProtocol.h"
#include "engine/math/SGPoint.h"
#include "engine/nodes/SGRGBAProtocol.h"
#include "engine/sprites/SGSpriteBatchNode.h"
#include "engine/base/SGTypes.h"

namespace sg {

class SGBMFontConfiguration;
class SGSprite;

// Horizontal alignment of the lines of a label.
enum TextAlignment : std::int32_t {
    kTextAlignmentLeft = 0,
    kTextAlignmentCenter = 1,
    kTextAlignmentRight = 2,
};

// A text in a bitmap font: a sprite batch node with one sprite per character (tag = z order = the
// character's index in the laid-out text), placed by the font's metrics and kerning plus a letter
// spacing, optionally wrapped to a width and aligned. Characters the font lacks get no sprite and no
// advance but stay in the text. Sprites are reused by index and only hidden when a text gets
// shorter. The font configuration is retained. Main thread only.
class SGLabelBMFont : public SGSpriteBatchNode, public SGLabelProtocol, public SGRGBAProtocol {
public:
    // Centre alignment, width -1, opacities 255, colours white, cascading on; no texts, no font.
    SGLabelBMFont();
    // Releases the configuration.
    ~SGLabelBMFont() override;

    // Autoreleased; null when the font file or its page image cannot be loaded.
    static SGLabelBMFont* create(const char* text, const char* fntFile, float width = -1.0f,
                                 TextAlignment alignment = kTextAlignmentLeft,
                                 const SGPoint& imageOffset = SGPoint());

    // No text, no font, width -1, left.
    bool init() override;
    // Text and font file may be null (no font: an empty texture). False when the font file cannot be
    // read or its page image cannot be loaded.
    bool initWithString(const char* text, const char* fntFile, float width, TextAlignment alignment,
                        const SGPoint& imageOffset);

    // setString(text, true).
    void setString(const char* text) override;
    // With keepAsInitial the text becomes the initial text and the label is laid out again.
    virtual void setString(const char* text, bool keepAsInitial);
    // The UTF-8 text as last set.
    const char* getString() override;
    virtual void setCString(const char* text);
    // Lays the initial text out again, wraps it to the width (above 0) and aligns the lines.
    virtual void updateLabel();
    virtual void setAlignment(TextAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    bool isOpacityModifyRGB() override;
    // Stored and passed to every child with colour.
    void setOpacityModifyRGB(bool value) override;
    uint8_t getOpacity() override;
    uint8_t getDisplayedOpacity() override;
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    // False whatever the stored flag: the character sprites read the label's values directly.
    bool isCascadeOpacityEnabled() override;
    void setCascadeOpacityEnabled(bool enabled) override;
    const sgColor3B& getColor() override;
    const sgColor3B& getDisplayedColor() override;
    void setColor(const sgColor3B& color) override;
    void updateDisplayedColor(const sgColor3B& parentColor) override;
    // False whatever the stored flag.
    bool isCascadeColorEnabled() override;
    void setCascadeColorEnabled(bool enabled) override;
    // Zero-terminated UTF-16; with update the text becomes the initial text and the label is laid
    // out again, otherwise it is laid out as it is.
    virtual void setUTF16String(const unsigned short* text, bool update);

    // Extra advance after every character; applies at the next layout.
    void setLetterSpacing(int spacing);
    int getLetterSpacing() const { return m_letterSpacing; }
    // The font's kerning of the pair, 0 without one.
    int kerningAmount(unsigned short first, unsigned short second) const;

    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setAnchorPoint(const SGPoint& anchor) override;

    TextAlignment getAlignment() const { return m_alignment; }
    float getWidth() const { return m_width; }
    bool isLineBreakWithoutSpace() const { return m_lineBreakWithoutSpace; }
    const std::string& getFntFile() const { return m_fntFile; }
    SGBMFontConfiguration* getConfiguration() const { return m_configuration; }
    // The laid-out text (after wrapping), without the terminating 0.
    const std::vector<unsigned short>& getLaidOutText() const { return m_text; }

protected:
    // One sprite per character of the laid-out text; the content size from the longest line.
    void createFontChars();

    std::vector<unsigned short> m_text;
    std::string m_fntFile;
    std::vector<unsigned short> m_initialText;
    std::string m_initialTextUTF8;
    TextAlignment m_alignment = kTextAlignmentCenter;
    float m_width = -1.0f;
    SGBMFontConfiguration* m_configuration = nullptr;
    bool m_lineBreakWithoutSpace = false;
    SGPoint m_imageOffset;
    uint8_t m_displayedOpacity = 255;
    uint8_t m_realOpacity = 255;
    sgColor3B m_displayedColor{255, 255, 255};
    sgColor3B m_realColor{255, 255, 255};
    bool m_cascadeColorEnabled = true;
    bool m_cascadeOpacityEnabled = true;
    bool m_isOpacityModifyRGB = false;
    int m_letterSpacing = 0;

private:
    SGLabelBMFont(const SGLabelBMFont&) = delete;
    SGLabelBMFont& operator=(const SGLabelBMFont&) = delete;

    // Visible character sprites of the laid-out text by tag (null where a character has none).
    std::vector<SGSprite*> spritesByTag() const;
    // The laid-out text broken into lines no wider than the width.
    std::vector<unsigned short> wrappedText() const;
    // Moves each line right for centre or right alignment.
    void alignLines();
};

} // namespace sg
