#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/labels/SGBMFontDef.h"
#include "engine/base/SGObject.h"

namespace sg {

// One parsed ".fnt" bitmap-font file (text format): glyphs by character code, line height, padding,
// the page image's path and the kerning pairs. Configurations are cached process-wide by the file
// name as passed, so every label of a font shares one. Main thread only.
class SGBMFontConfiguration : public SGObject {
public:
    using FontDefMap = std::map<std::uint32_t, SGBMFontDef>;
    // Key: kerningKey(first, second) -> amount in pixels.
    using KerningMap = std::unordered_map<std::uint32_t, int>;
    using CharacterSet = std::set<std::uint32_t>;

    SGBMFontConfiguration();
    ~SGBMFontConfiguration() override;

    // The cached configuration of the name; else one parsed from the file, cached and returned
    // (autoreleased, the cache holds it). Null, and nothing cached, when the file cannot be read.
    static SGBMFontConfiguration* configurationForFile(const char* fntFile);
    // Empties and releases the cache.
    static void purgeCache();
    // Key of a kerning pair: the low 16 bits of the first code above those of the second.
    static std::uint32_t kerningKey(std::uint32_t first, std::uint32_t second);

    // Reads the file (name resolved by the file utilities) into this configuration; returns its
    // character set, or null when the file cannot be read. Malformed lines and fields are skipped.
    const CharacterSet* parseConfigFile(const char* fntFile);

    const FontDefMap& getFontDefs() const { return m_fontDefs; }
    // The glyph of the code, or null.
    const SGBMFontDef* getFontDef(std::uint32_t code) const;
    const CharacterSet& getCharacterSet() const { return m_characterSet; }
    const KerningMap& getKerning() const { return m_kerning; }
    int getCommonHeight() const { return m_commonHeight; }
    // Full path of the page image; empty when the file named none.
    const std::string& getAtlasName() const { return m_atlasName; }
    int getPaddingLeft() const { return m_paddingLeft; }
    int getPaddingTop() const { return m_paddingTop; }
    int getPaddingRight() const { return m_paddingRight; }
    int getPaddingBottom() const { return m_paddingBottom; }

private:
    SGBMFontConfiguration(const SGBMFontConfiguration&) = delete;
    SGBMFontConfiguration& operator=(const SGBMFontConfiguration&) = delete;

    void parseInfoLine(const std::string& line);
    void parseCommonLine(const std::string& line);
    void parsePageLine(const std::string& line, const char* fntFile);
    void parseCharLine(const std::string& line);
    void parseKerningLine(const std::string& line);

    FontDefMap m_fontDefs;
    int m_commonHeight = 0;
    int m_paddingLeft = 0;
    int m_paddingTop = 0;
    int m_paddingRight = 0;
    int m_paddingBottom = 0;
    std::string m_atlasName;
    KerningMap m_kerning;
    CharacterSet m_characterSet;
};

} // namespace sg
