#pragma once

#include <string>

namespace kxsample {

// Renders printable ASCII of a TrueType font through FreeType into one page picture and writes it
// as a text ".fnt" bitmap font beside its page ("<name>.fnt" and "<name>.png" in the folder).
class SampleFont {
public:
    // Throws std::runtime_error when the font cannot be read or the files cannot be written.
    static void write(const std::string& ttfPath, int pixelSize, const std::string& folder,
                      const std::string& name);
};

} // namespace kxsample
