#include "engine/labels/SGBMFontConfiguration.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

// File name as passed -> configuration (retained); made on first use.
SGDictionary* s_configurations = nullptr;

// The text of the field that starts at the first occurrence of key in the line, up to the next
// space or the end of the line, without the key. False when the key does not occur.
bool fieldText(const std::string& line, const char* key, std::string& text) {
    const std::string::size_type start = line.find(key);
    if (start == std::string::npos) {
        return false;
    }
    const std::string::size_type valueStart = start + std::strlen(key);
    const std::string::size_type end = line.find(' ', valueStart);
    text = line.substr(valueStart, end == std::string::npos ? std::string::npos : end - valueStart);
    return true;
}

// A decimal integer at the start of the text (leading blanks and a sign allowed, trailing text
// ignored) within [low, high]; false for no digits or a value out of range. *end gets the stop.
bool readInteger(const char* text, long long low, long long high, long long& value, const char** end = nullptr) {
    char* stop = nullptr;
    errno = 0;
    const long long read = std::strtoll(text, &stop, 10);
    if (stop == text || errno == ERANGE || read < low || read > high) {
        return false;
    }
    value = read;
    if (end != nullptr) {
        *end = stop;
    }
    return true;
}

// A finite float at the start of the text.
bool readFloat(const char* text, float& value) {
    char* stop = nullptr;
    const float read = std::strtof(text, &stop);
    if (stop == text || !std::isfinite(read)) {
        return false;
    }
    value = read;
    return true;
}

// The field's signed integer within [low, high]; a missing or malformed field leaves the value as it was.
template <typename T>
void integerField(const std::string& line, const char* key, T& value) {
    std::string text;
    long long read = 0;
    if (fieldText(line, key, text) &&
        readInteger(text.c_str(), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), read)) {
        value = static_cast<T>(read);
    }
}

void floatField(const std::string& line, const char* key, float& value) {
    std::string text;
    float read = 0.0f;
    if (fieldText(line, key, text) && readFloat(text.c_str(), read)) {
        value = read;
    }
}

bool beginsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

SGBMFontConfiguration::SGBMFontConfiguration() = default;

SGBMFontConfiguration::~SGBMFontConfiguration() = default;

SGBMFontConfiguration* SGBMFontConfiguration::configurationForFile(const char* fntFile) {
    if (fntFile == nullptr) {
        return nullptr;
    }
    if (s_configurations == nullptr) {
        s_configurations = new SGDictionary();
    }
    const std::string key(fntFile);
    if (auto* cached = dynamic_cast<SGBMFontConfiguration*>(s_configurations->objectForKey(key))) {
        return cached;
    }
    auto* configuration = new SGBMFontConfiguration();
    if (configuration->parseConfigFile(fntFile) == nullptr) {
        configuration->release();
        return nullptr;
    }
    configuration->autorelease();
    s_configurations->setObject(configuration, key);
    return configuration;
}

void SGBMFontConfiguration::purgeCache() {
    if (s_configurations != nullptr) {
        s_configurations->removeAllObjects();
        s_configurations->release();
        s_configurations = nullptr;
    }
}

std::uint32_t SGBMFontConfiguration::kerningKey(std::uint32_t first, std::uint32_t second) {
    return ((first & 0xFFFFu) << 16) | (second & 0xFFFFu);
}

const SGBMFontDef* SGBMFontConfiguration::getFontDef(std::uint32_t code) const {
    const auto found = m_fontDefs.find(code);
    return found == m_fontDefs.end() ? nullptr : &found->second;
}

const SGBMFontConfiguration::CharacterSet* SGBMFontConfiguration::parseConfigFile(const char* fntFile) {
    if (fntFile == nullptr) {
        return nullptr;
    }
    const std::string fullPath = SGFileUtils::sharedFileUtils()->fullPathForFilename(fntFile);
    const SGString* contents = SGString::createWithContentsOfFile(fullPath.c_str());
    if (contents == nullptr) {
        SGLog::print("cannot read %s: missing, not a regular file or unreadable", fullPath.c_str());
        return nullptr;
    }
    const std::string& text = contents->getString();
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (beginsWith(line, "info face")) {
            parseInfoLine(line);
        } else if (beginsWith(line, "common lineHeight")) {
            parseCommonLine(line);
        } else if (beginsWith(line, "page id")) {
            parsePageLine(line, fntFile);
        } else if (beginsWith(line, "chars c")) {
            // The glyph count: glyphs are counted as they come.
        } else if (beginsWith(line, "char")) {
            parseCharLine(line);
        } else if (beginsWith(line, "kerning first")) {
            parseKerningLine(line);
        }
    }
    if (m_atlasName.empty() && text.find("page id") == std::string::npos) {
        // Labels of this font cannot be drawn; a refused page has said so already.
        SGLog::print("cannot read %s: not a bitmap font, no page names its picture", fullPath.c_str());
    }
    return &m_characterSet;
}

void SGBMFontConfiguration::parseInfoLine(const std::string& line) {
    std::string text;
    if (!fieldText(line, "padding=", text)) {
        return;
    }
    // Top, right, bottom, left; the values read before a malformed one are kept.
    int* const targets[] = {&m_paddingTop, &m_paddingRight, &m_paddingBottom, &m_paddingLeft};
    const char* cursor = text.c_str();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*cursor != ',') {
                return;
            }
            ++cursor;
        }
        long long value = 0;
        if (!readInteger(cursor, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value, &cursor)) {
            return;
        }
        *targets[i] = static_cast<int>(value);
    }
}

void SGBMFontConfiguration::parseCommonLine(const std::string& line) {
    integerField(line, "lineHeight=", m_commonHeight);
}

void SGBMFontConfiguration::parsePageLine(const std::string& line, const char* fntFile) {
    const std::string::size_type open = line.find('"');
    if (open == std::string::npos) {
        return;
    }
    const std::string::size_type close = line.find('"', open + 1);
    if (close == std::string::npos) {
        return;
    }
    const std::string name = line.substr(open + 1, close - open - 1);
    if (!SGFileUtils::staysInsideFolder(name)) {
        SGLog::print("[SGBMFontConfiguration] %s: page \"%s\" refused, it leaves the font's folder", fntFile,
                     name.c_str());
        return;
    }
    m_atlasName = SGFileUtils::sharedFileUtils()->fullPathFromRelativeFile(name.c_str(), fntFile);
}

void SGBMFontConfiguration::parseCharLine(const std::string& line) {
    SGBMFontDef def;
    std::string text;
    if (fieldText(line, "id=", text)) {
        long long code = 0;
        // A code that is not a number within 0 to 2^32 - 1 makes the line unusable.
        if (!readInteger(text.c_str(), 0, std::numeric_limits<std::uint32_t>::max(), code)) {
            return;
        }
        def.charID = static_cast<std::uint32_t>(code);
    }
    floatField(line, "x=", def.rect.origin.x);
    floatField(line, "y=", def.rect.origin.y);
    floatField(line, "width=", def.rect.size.width);
    floatField(line, "height=", def.rect.size.height);
    integerField(line, "xoffset=", def.xOffset);
    integerField(line, "yoffset=", def.yOffset);
    integerField(line, "xadvance=", def.xAdvance);
    m_fontDefs[def.charID] = def;
    m_characterSet.insert(def.charID);
}

void SGBMFontConfiguration::parseKerningLine(const std::string& line) {
    int first = 0;
    int second = 0;
    int amount = 0;
    integerField(line, "first=", first);
    integerField(line, "second=", second);
    integerField(line, "amount=", amount);
    m_kerning[kerningKey(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(second))] = amount;
}

} // namespace sg
