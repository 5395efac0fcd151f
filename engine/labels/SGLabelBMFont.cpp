/*
 * Shows text in a bitmap font with one child sprite per drawable character, wrapped to a width and
 * aligned if asked. The text as set stays in m_initialText, while m_text holds what is laid out,
 * including breaks added by wrapping. updateLabel starts from m_initialText, lets createFontChars
 * place sprites, has wrappedText read their positions to choose breaks, lays out the result again
 * and finally shifts the lines in alignLines. A sprite's tag is its character's index in m_text,
 * so wrapping and aligning need sprites that match the current m_text.
 */
#include "engine/labels/SGLabelBMFont.h"

#include <algorithm>
#include <cstring>

#include "engine/nodes/RGBACascade.h"
#include "engine/base/SGArray.h"
#include "engine/labels/SGBMFontConfiguration.h"
#include "engine/director/SGDirector.h"
#include "engine/sprites/SGSprite.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureAtlas.h"
#include "engine/textures/SGTextureCache.h"
#include "engine/base/TextEncoding.h"

namespace sg {

namespace {

constexpr unsigned short kLineBreak = 10;

float contentScaleFactor() {
    return SGDirector::sharedDirector()->getContentScaleFactor();
}

void appendUnits(std::vector<unsigned short>& to, const std::vector<unsigned short>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Removes trailing white space but keeps line breaks, so blank lines survive.
void trimTrailingSpaceKeepingBreaks(std::vector<unsigned short>& units) {
    while (!units.empty() && units.back() != kLineBreak && isUnicodeSpace(units.back())) {
        units.pop_back();
    }
}

} // namespace

SGLabelBMFont::SGLabelBMFont() = default;

SGLabelBMFont::~SGLabelBMFont() {
    if (m_configuration) {
        m_configuration->release();
        m_configuration = nullptr;
    }
}

SGLabelBMFont* SGLabelBMFont::create(const char* text, const char* fntFile, float width, TextAlignment alignment,
                                     const SGPoint& imageOffset) {
    auto* label = new SGLabelBMFont();
    if (!label->initWithString(text, fntFile, width, alignment, imageOffset)) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool SGLabelBMFont::init() {
    return initWithString(nullptr, nullptr, -1.0f, kTextAlignmentLeft, SGPoint());
}

bool SGLabelBMFont::initWithString(const char* text, const char* fntFile, float width, TextAlignment alignment,
                                   const SGPoint& imageOffset) {
    SGTexture2D* texture = nullptr;
    if (fntFile) {
        SGBMFontConfiguration* configuration = SGBMFontConfiguration::configurationForFile(fntFile);
        if (!configuration) {
            return false;
        }
        // The retain comes before the release because a repeated call with the same file can get
        // the configuration already held. If a later step fails, the label keeps it and the
        // destructor gives it up.
        configuration->retain();
        if (m_configuration) {
            m_configuration->release();
        }
        m_configuration = configuration;
        m_fntFile = fntFile;
        texture = SGTextureCache::sharedTextureCache()->addImage(m_configuration->getAtlasName().c_str());
        if (!texture) {
            return false;
        }
    } else {
        texture = new SGTexture2D();
        texture->autorelease();
    }

    const char* safe = text ? text : "";
    // The byte count is enough as a first capacity, since UTF-8 text never has fewer bytes than
    // UTF-16 units: a two-byte letter becomes one unit, a four-byte character two.
    if (!SGSpriteBatchNode::initWithTexture(texture, static_cast<std::uint32_t>(std::strlen(safe)))) {
        return false;
    }

    // These fields are written directly because setters such as setWidth would lay the label out
    // each time. setString has to follow them, as the layout reads width, alignment, image offset,
    // colour and opacity.
    m_width = width;
    m_alignment = alignment;
    m_displayedOpacity = m_realOpacity = 255;
    m_displayedColor = m_realColor = sgColor3B{255, 255, 255};
    m_cascadeOpacityEnabled = true;
    m_cascadeColorEnabled = true;
    m_contentSize = SGSize(0.0f, 0.0f);
    SGTexture2D* atlasTexture = m_textureAtlas->getTexture();
    m_isOpacityModifyRGB = atlasTexture && atlasTexture->hasPremultipliedAlpha();
    m_anchorPoint = SGPoint(0.5f, 0.5f);
    m_imageOffset = imageOffset;

    setString(safe, true);
    return true;
}

void SGLabelBMFont::setString(const char* text) {
    setString(text, true);
}

// With keepAsInitial false the text is laid out as it is, unwrapped and unaligned, and getString
// still returns the earlier one; the next updateLabel brings that one back.
void SGLabelBMFont::setString(const char* text, bool keepAsInitial) {
    const char* safe = text ? text : "";
    if (keepAsInitial) {
        m_initialTextUTF8 = safe;
    }
    unsigned short* units = utf8ToUtf16(safe);
    static const unsigned short kEmpty[1] = {0};
    setUTF16String(units ? units : kEmpty, keepAsInitial);
    delete[] units;
}

const char* SGLabelBMFont::getString() {
    return m_initialTextUTF8.c_str();
}

void SGLabelBMFont::setCString(const char* text) {
    setString(text);
}

void SGLabelBMFont::setUTF16String(const unsigned short* text, bool update) {
    std::vector<unsigned short> copy = utf16ToVector(text);
    if (update) {
        m_initialText = std::move(copy);
    } else {
        m_text = std::move(copy);
    }
    // Sprites are hidden and not removed, so createFontChars can show them again by tag. After
    // "Hello" is replaced by "Hi", tags 0 and 1 come back and 2 to 4 stay hidden.
    if (m_children) {
        for (unsigned int i = 0; i < m_children->count(); ++i) {
            static_cast<SGNode*>(m_children->objectAtIndex(i))->setVisible(false);
        }
    }
    createFontChars();
    if (update) {
        updateLabel();
    }
}

int SGLabelBMFont::kerningAmount(unsigned short first, unsigned short second) const {
    if (!m_configuration) {
        return 0;
    }
    const SGBMFontConfiguration::KerningMap& kerning = m_configuration->getKerning();
    const auto found = kerning.find(SGBMFontConfiguration::kerningKey(first, second));
    return found == kerning.end() ? 0 : found->second;
}

void SGLabelBMFont::createFontChars() {
    if (m_text.empty() || !m_configuration) {
        return;
    }
    const float scale = contentScaleFactor();
    const std::size_t n = m_text.size();
    int lines = 1;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (m_text[i] == kLineBreak) {
            ++lines;
        }
    }
    const int h = m_configuration->getCommonHeight();
    const int totalHeight = h * lines;
    int x = 0;
    // The y axis points up, so the first line starts highest: three lines of height 32 start at y
    // 64, 32 and 0.
    int y = totalHeight - h;
    int longest = 0;
    unsigned short previous = 0xFFFF;
    const SGBMFontDef* lastGlyph = nullptr;
    SGTexture2D* texture = m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;

    for (std::size_t i = 0; i < n; ++i) {
        const unsigned short c = m_text[i];
        if (c == kLineBreak) {
            x = 0;
            y -= h;
            continue;
        }
        // A character missing from the font gets no sprite and no advance, and kerning is looked
        // up as if it were not there.
        if (m_configuration->getCharacterSet().count(c) == 0) {
            continue;
        }
        const SGBMFontDef* glyph = m_configuration->getFontDef(c);
        if (!glyph) {
            continue;
        }
        const int k = kerningAmount(previous, c);
        SGRect rect(glyph->rect.origin.x / scale + m_imageOffset.x, glyph->rect.origin.y / scale + m_imageOffset.y,
                    glyph->rect.size.width / scale, glyph->rect.size.height / scale);

        const int tag = static_cast<int>(i);
        auto* sprite = static_cast<SGSprite*>(getChildByTag(tag));
        if (sprite) {
            sprite->setVisible(true);
        } else {
            sprite = new SGSprite();
            sprite->initWithTexture(texture, rect);
            addChild(sprite, tag, tag);
            sprite->release();
            // A new sprite has missed the colour and opacity changes made so far, so it takes the
            // label's displayed values.
            sprite->setOpacityModifyRGB(m_isOpacityModifyRGB);
            sprite->updateDisplayedColor(m_displayedColor);
            sprite->updateDisplayedOpacity(m_displayedOpacity);
        }
        sprite->setTextureRect(rect, false, rect.size);

        // The position is the glyph's centre, computed in pixels: x 10, offset 1, width 8 and
        // kerning -1 give 14. Vertically, y 0, line height 32, offset 6 and a 20 pixel high glyph
        // give 26 - 10 = 16. At scale 2 the sprite goes to (7, 8).
        const float px = static_cast<float>(x + glyph->xOffset) + glyph->rect.size.width / 2.0f + static_cast<float>(k);
        const float py = static_cast<float>(y + (h - glyph->yOffset)) - rect.size.height * 0.5f * scale;
        sprite->setPosition(SGPoint(px / scale, py / scale));

        x += k + glyph->xAdvance;
        // Measured before the letter spacing is added, so no spacing counts after the last glyph:
        // two advances of 10 with spacing 2 give 22, not 24.
        longest = std::max(longest, x);
        x += m_letterSpacing;
        previous = c;
        lastGlyph = glyph;
    }

    float width = static_cast<float>(longest);
    // A last glyph whose picture is wider than its advance would stick out: longest 50, picture 12
    // and advance 10 give a width of 52.
    if (lastGlyph && lastGlyph->rect.size.width > lastGlyph->xAdvance) {
        width = static_cast<float>(longest) + lastGlyph->rect.size.width - lastGlyph->xAdvance;
    }
    setContentSize(SGSize(width / scale, static_cast<float>(totalHeight) / scale));
}

// Entries stay null for line breaks and for characters the font lacks, so callers must test each
// one. Hidden sprites are left over from a longer or different text and are skipped.
std::vector<SGSprite*> SGLabelBMFont::spritesByTag() const {
    std::vector<SGSprite*> sprites(m_text.size(), nullptr);
    if (!m_children) {
        return sprites;
    }
    for (unsigned int i = 0; i < m_children->count(); ++i) {
        auto* sprite = dynamic_cast<SGSprite*>(m_children->objectAtIndex(i));
        if (!sprite || !sprite->isVisible()) {
            continue;
        }
        const int tag = sprite->getTag();
        if (tag >= 0 && static_cast<std::size_t>(tag) < sprites.size() && !sprites[static_cast<std::size_t>(tag)]) {
            sprites[static_cast<std::size_t>(tag)] = sprite;
        }
    }
    return sprites;
}

void SGLabelBMFont::updateLabel() {
    // Starting from the text as set drops the breaks of an earlier wrapping, so lines can join
    // again when the width grows. The added zero ends the text for setUTF16String.
    std::vector<unsigned short> initial = m_initialText;
    initial.push_back(0);
    setUTF16String(initial.data(), false);

    if (m_width > 0.0f) {
        std::vector<unsigned short> wrapped = wrappedText();
        wrapped.push_back(0);
        setUTF16String(wrapped.data(), false);
    }
    if (m_alignment != kTextAlignmentLeft) {
        alignLines();
    }
}

// Walks the layout in which wrapping has not moved anything yet, and collects the pending word
// apart from the finished text, so that a break can still go in front of it.
std::vector<unsigned short> SGLabelBMFont::wrappedText() const {
    const std::vector<unsigned short>& text = m_text;
    const std::vector<SGSprite*> sprites = spritesByTag();
    // Edges are measured with the horizontal scale, so m_width limits the label's scaled width: a
    // sprite at 30, 10 wide with anchor 0.5, spans 50 to 70 at scale 2.
    const float s = m_scaleX;
    auto left = [s](SGSprite* sprite) {
        return sprite->getPositionX() * s - sprite->getContentSize().width * s * sprite->getAnchorPoint().x;
    };
    auto right = [s](SGSprite* sprite) {
        return sprite->getPositionX() * s + sprite->getContentSize().width * s * sprite->getAnchorPoint().x;
    };

    std::vector<unsigned short> result;
    std::vector<unsigned short> word;
    float wordStart = -1.0f;
    float lineStart = -1.0f;
    bool wordOpen = false;
    bool lineOpen = false;
    // The character right after a line break is measured against line start -1.
    bool afterBreak = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned short c = text[i];
        if (c == kLineBreak) {
            utf16TrimTrailingSpace(word);
            word.push_back(kLineBreak);
            appendUnits(result, word);
            word.clear();
            wordOpen = lineOpen = false;
            wordStart = lineStart = -1.0f;
            afterBreak = true;
            ++i;
            continue;
        }
        SGSprite* sprite = sprites[i];
        if (!sprite) {
            // A character the font lacks takes no room but stays in the text.
            word.push_back(c);
            ++i;
            continue;
        }
        const bool lineWasOpen = lineOpen;
        if (afterBreak) {
            afterBreak = false;
        } else {
            if (!wordOpen) {
                wordStart = left(sprite);
            }
            if (!lineOpen) {
                lineStart = wordStart;
            }
            lineOpen = true;
        }
        if (isUnicodeSpace(c)) {
            word.push_back(c);
            appendUnits(result, word);
            word.clear();
            wordOpen = false;
            wordStart = -1.0f;
            ++i;
            continue;
        }
        if (right(sprite) - lineStart > m_width) {
            // The whole pending word moves to the next line. With width 100 and glyphs 10 wide, a
            // word starting at 80 overflows at its third glyph (110); the break goes before the
            // word, and the next glyph is measured from 80, ending at 40.
            if (!m_lineBreakWithoutSpace) {
                word.push_back(c);
                const bool onlySpaces =
                    std::all_of(result.begin(), result.end(), [](unsigned short unit) { return unit == 32; });
                // With nothing or only spaces before it, the word is already first; a break would
                // just leave a blank line, so the spaces are dropped.
                if (onlySpaces) {
                    result.clear();
                } else {
                    trimTrailingSpaceKeepingBreaks(result);
                    if (!result.empty() && result.back() != kLineBreak) {
                        result.push_back(kLineBreak);
                    }
                }
                lineStart = -1.0f;
                // An open word keeps its old start, which the next character with a sprite takes
                // over as the start of the new line.
                wordOpen = lineOpen;
                lineOpen = false;
                ++i;
                continue;
            }
            // Breaking before the first character of a line would never end.
            if (lineWasOpen) {
                // The index does not advance, so the character is tried again as the first of the
                // new line. With width 25 and glyphs 10 wide, five letters become lines of 2, 2
                // and 1.
                utf16TrimTrailingSpace(word);
                word.push_back(kLineBreak);
                appendUnits(result, word);
                word.clear();
                wordOpen = lineOpen = false;
                wordStart = lineStart = -1.0f;
                continue;
            }
        }
        word.push_back(c);
        wordOpen = lineOpen;
        ++i;
    }
    appendUnits(result, word);
    return result;
}

// Needs freshly laid out sprites: line width is measured from x 0, so running it twice would move
// centred lines again.
void SGLabelBMFont::alignLines() {
    const std::vector<SGSprite*> sprites = spritesByTag();
    const std::size_t n = m_text.size();
    std::size_t start = 0;
    while (start <= n) {
        std::size_t end = start;
        while (end < n && m_text[end] != kLineBreak) {
            ++end;
        }
        // The line's right edge is that of its last character with a sprite.
        SGSprite* last = nullptr;
        for (std::size_t t = end; t > start; --t) {
            if (sprites[t - 1]) {
                last = sprites[t - 1];
                break;
            }
        }
        if (last) {
            const float lineWidth = last->getPositionX() + last->getContentSize().width / 2.0f;
            float shift = 0.0f;
            // For content 100 wide and a line of 60, centring shifts by 20 and right alignment by
            // 40.
            if (m_alignment == kTextAlignmentCenter) {
                shift = m_contentSize.width / 2.0f - lineWidth / 2.0f;
            } else if (m_alignment == kTextAlignmentRight) {
                shift = m_contentSize.width - lineWidth;
            }
            if (shift != 0.0f) {
                for (std::size_t t = start; t < end; ++t) {
                    if (SGSprite* sprite = sprites[t]) {
                        sprite->setPosition(SGPoint(sprite->getPositionX() + shift, sprite->getPositionY()));
                    }
                }
            }
        }
        start = end + 1;
    }
}

void SGLabelBMFont::setAlignment(TextAlignment alignment) {
    m_alignment = alignment;
    updateLabel();
}

void SGLabelBMFont::setWidth(float width) {
    m_width = width;
    updateLabel();
}

void SGLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    m_lineBreakWithoutSpace = breakWithoutSpace;
    updateLabel();
}

// Does not lay out again by itself; the spacing counts from the next layout on.
void SGLabelBMFont::setLetterSpacing(int spacing) {
    m_letterSpacing = spacing;
}

bool SGLabelBMFont::isOpacityModifyRGB() {
    return m_isOpacityModifyRGB;
}

void SGLabelBMFont::setOpacityModifyRGB(bool value) {
    m_isOpacityModifyRGB = value;
    if (!m_children) {
        return;
    }
    for (unsigned int i = 0; i < m_children->count(); ++i) {
        if (auto* rgba = dynamic_cast<SGRGBAProtocol*>(m_children->objectAtIndex(i))) {
            rgba->setOpacityModifyRGB(value);
        }
    }
}

uint8_t SGLabelBMFont::getOpacity() {
    return m_realOpacity;
}

uint8_t SGLabelBMFont::getDisplayedOpacity() {
    return m_displayedOpacity;
}

void SGLabelBMFont::setOpacity(uint8_t opacity) {
    m_displayedOpacity = m_realOpacity = opacity;
    if (m_cascadeOpacityEnabled) {
        updateDisplayedOpacity(parentCascadedOpacity(this));
    }
}

// The displayed value is derived afresh from the real one and the parent's, so repeated updates do
// not add up.
void SGLabelBMFont::updateDisplayedOpacity(uint8_t parentOpacity) {
    m_displayedOpacity = cascadeChannel(m_realOpacity, parentOpacity);
    cascadeOpacityToChildren(this, m_displayedOpacity);
}

bool SGLabelBMFont::isCascadeOpacityEnabled() {
    return false;
}

void SGLabelBMFont::setCascadeOpacityEnabled(bool enabled) {
    m_cascadeOpacityEnabled = enabled;
}

const sgColor3B& SGLabelBMFont::getColor() {
    return m_realColor;
}

const sgColor3B& SGLabelBMFont::getDisplayedColor() {
    return m_displayedColor;
}

void SGLabelBMFont::setColor(const sgColor3B& color) {
    m_displayedColor = m_realColor = color;
    if (m_cascadeColorEnabled) {
        updateDisplayedColor(parentCascadedColor(this));
    }
}

void SGLabelBMFont::updateDisplayedColor(const sgColor3B& parentColor) {
    m_displayedColor.r = cascadeChannel(m_realColor.r, parentColor.r);
    m_displayedColor.g = cascadeChannel(m_realColor.g, parentColor.g);
    m_displayedColor.b = cascadeChannel(m_realColor.b, parentColor.b);
    cascadeColorToChildren(this, m_displayedColor);
}

bool SGLabelBMFont::isCascadeColorEnabled() {
    return false;
}

void SGLabelBMFont::setCascadeColorEnabled(bool enabled) {
    m_cascadeColorEnabled = enabled;
}

// wrappedText measures with m_scaleX, so a new scale can put the breaks elsewhere.
void SGLabelBMFont::setScale(float scale) {
    SGNode::setScale(scale);
    updateLabel();
}

void SGLabelBMFont::setScaleX(float scaleX) {
    SGNode::setScaleX(scaleX);
    updateLabel();
}

void SGLabelBMFont::setScaleY(float scaleY) {
    SGNode::setScaleY(scaleY);
    updateLabel();
}

void SGLabelBMFont::setAnchorPoint(const SGPoint& anchor) {
    if (anchor.equals(m_anchorPoint)) {
        return;
    }
    SGNode::setAnchorPoint(anchor);
    updateLabel();
}

} // namespace sg
