// Writes the seed corpora of the fuzz targets with the fixture writers, so every run starts from
// real, valid and damaged inputs: kx-fuzz-seeds OUT_DIR writes OUT_DIR/<target>/seed-N for every
// target and OUT_DIR/<target>.dict for the formats that have keywords. Each seed carries the framing
// its target reads (a leading mode byte where the target has one). Prints one line per target with
// the number of seeds and the time taken; exits 1 when a target gets no seeds.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <plist/plist.h>

#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXKeyDictionaryFile.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXArchiveSettings.h"
#include "engine/store/SGUserDefaultStore.h"
#include "fuzz/FuzzModelKeys.h"
#include "tests/engine/PVRFileBuilder.h"
#include "tests/support/UserDefaultsFormatOne.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"
#include "tools/fixtures/CczWriter.h"
#include "tools/fixtures/GzipWriter.h"
#include "tools/fixtures/ImageWriter.h"
#include "tools/fixtures/ZipWriter.h"

namespace {

using Seeds = std::vector<std::string>;

std::string text(std::size_t lines) {
    std::string out;
    for (std::size_t i = 0; i < lines; ++i) {
        out += "entry line " + std::to_string(i * 7919 % 1000) + "\n";
    }
    return out;
}

// Bytes go through unsigned char before the shifts, because a negative char would spread its sign
// bits over the neighbouring bytes and index outside the alphabet.
std::string base64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    // One or two bytes are left over here. Two give three characters and one '=', so "ab" becomes
    // "YWI="; one gives two characters and "==". An empty input or a multiple of three skips this
    // block and gets no padding.
    if (i < bytes.size()) {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned v = a << 16 | b << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A copy with every stride-th byte from the middle on inverted: damage that keeps the size.
std::string damaged(std::string bytes, std::size_t stride = 97) {
    // The first half stays intact, so a reader gets past the leading header before it meets
    // damage. With 100 bytes and a stride of 7, the bytes at 50, 57 and so on to 99 change. Empty
    // input comes back unchanged, and the stride must not be 0 or the loop would not end.
    for (std::size_t i = bytes.size() / 2; i < bytes.size(); i += stride) {
        bytes[i] = static_cast<char>(~bytes[i]);
    }
    return bytes;
}

// Formats that keep their index at the end, such as zip and binary property lists, lose it here,
// while line-based text merely stops early.
std::string truncated(const std::string& bytes) {
    return bytes.substr(0, bytes.size() / 2);
}

// The loading screen of a game: settings with a user id, a font, a screen with a label and a bar.
std::vector<std::shared_ptr<KXModel>> loadingScreenModels() {
    auto settings = KXModelGeneralSettings::shared();
    // The same user id is used by keysPackSeeds to scramble its first key list, so change both
    // together if they are meant to match.
    static_cast<KXAttributeString*>(settings->attribute("User ID"))->setValue("90210", true);
    auto screen = KXModelScreen::create("Start");
    auto label = KXModelObjectLabel::create();
    auto bar = KXModelObjectLoadingBar::create();
    screen->addChild(label, true);
    screen->addChild(bar, true);
    // The list is flat: the label and the bar appear beside the screen that already holds them as
    // children.
    return {settings, KXModelFont::create(), screen, label, bar};
}

Seeds archiveReaderSeeds() {
    const std::string password = "fuzz-password";
    const std::string body = text(300);
    kxfix::ZipWriter writer;
    // One archive mixes a directory, encrypted and plain entries and an encrypted entry without
    // content, so a single seed leads to many of the reader's branches.
    writer.addDirectory("models")
        .addEncrypted("Keys.pack", body, password)
        .addEncrypted("KXModelSprite.0.attributes.pack", body.substr(0, 700), password, true)
        .addPlain("plain.deflated", body)
        .addPlain("plain.stored", body.substr(0, 300), true)
        .addEncrypted("empty", "", password);
    const std::string valid = writer.toMemory();
    // This archive is intact but encrypted with a different password, which makes the failure one
    // of the key and not of the zip structure.
    kxfix::ZipWriter other;
    other.addEncrypted("Keys.pack", body, "another password").addPlain("a", "b");
    // An odd first byte patches the target's own archive with (offset, offset, xor) triples.
    const std::string patch("\x01\x00\x40\x01\x01\x00\x80\x02\x00\xff", 10);
    // The patch string is built with its length of 10, one mode byte and three triples, because it
    // contains zero bytes; without the length it would end after the first byte.
    return {valid, damaged(valid), truncated(valid), other.toMemory(), patch};
}

Seeds compressedSeeds() {
    const std::string body = text(200);
    const std::string gzip = kxfix::GzipWriter::compress(body);
    const std::string ccz = kxfix::CczWriter::plain(body);
    // The leading byte selects the format: 0 for gzip, 1 for CCZ and 2 for base64. It is built as
    // a one-character string because a "\0" literal would convert to an empty string and drop the
    // mode. The 301 bytes leave one over after 100 groups of three, so that text ends in "=="; the
    // last seed carries on after its padding, as "YWI===x".
    return {std::string(1, '\0') + gzip, std::string(1, '\0') + damaged(gzip, 13), std::string(1, '\x01') + ccz,
            std::string(1, '\x01') + kxfix::CczWriter::scrambled(body), std::string(1, '\x01') + truncated(ccz),
            std::string(1, '\x02') + base64(body.substr(0, 301)), std::string(1, '\x02') + base64("ab") + "==x"};
}

Seeds fntSeeds() {
    std::string fnt = "info face=\"Sample\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 "
                      "aa=1 padding=1,2,3,4 spacing=1,1\n"
                      "common lineHeight=37 base=29 scaleW=256 scaleH=256 pages=1 packed=0\n"
                      "page id=0 file=\"sample.png\"\n"
                      "chars count=4\n";
    // The last id, 9786, does not fit in a byte, so the glyph lookup is also tried beyond the
    // single-byte range. The number of ids must agree with "chars count=4" above and with the loop
    // below.
    const int ids[] = {32, 65, 66, 0x263A};
    for (int i = 0; i < 4; ++i) {
        // Glyphs are 18 wide and start 20 apart, at x 0, 20, 40 and 60, so they neither overlap
        // nor leave the 256 wide page.
        fnt += "char id=" + std::to_string(ids[i]) + " x=" + std::to_string(i * 20) + " y=0 width=18 height=30 "
               "xoffset=-1 yoffset=2 xadvance=17 page=0 chnl=15\n";
    }
    fnt += "kernings count=2\nkerning first=65 second=66 amount=-2\nkerning first=66 second=65 amount=1\n";
    // The last seed is a lone char line with no header before it. Its id is the largest unsigned
    // 32-bit value, its y does not fit in 32 bits, its x is negative and its size is zero.
    return {fnt, truncated(fnt), "char id=4294967295 x=-5 y=99999999999 width=0 height=0\n"};
}

Seeds imageSeeds() {
    using kxfix::ImageWriter;
    const std::string png = ImageWriter::png(9, 7);
    const std::string jpeg = ImageWriter::jpeg(16, 9);
    Seeds seeds;
    // The last two keep their small pixel data but claim 65296 by 254, more than 16 million
    // pixels, so a decoder that sizes its buffer from the header is put to the test. The damage
    // strides are short because these files are small.
    for (const std::string& image : {png, ImageWriter::png(5, 4, ImageWriter::PngKind::Grey8),
                                     ImageWriter::png(4, 3, ImageWriter::PngKind::Rgba16), jpeg,
                                     ImageWriter::jpeg(8, 8, true), damaged(png, 7), damaged(jpeg, 11),
                                     ImageWriter::withClaimedSize(png, 65296, 254),
                                     ImageWriter::withClaimedSize(jpeg, 65296, 254)}) {
        seeds.push_back(std::string(1, '\0') + image);
    }
    // Mode 1 puts the PNG signature in front, mode 2 the JPEG start marker.
    seeds.push_back(std::string(1, '\x01') + png.substr(8));
    // The bytes cut off are the ones the target's frame supplies: eight for the PNG signature and
    // three, FF D8 FF, for the JPEG start. Left in, they would appear twice and the image would no
    // longer parse.
    seeds.push_back(std::string(1, '\x02') + jpeg.substr(3));
    return seeds;
}

Seeds keysPackSeeds() {
    kxtools::ArchiveWriter writer;
    writer.addModels(loadingScreenModels());
    const std::vector<std::string> lines = writer.keyLines();
    Seeds seeds;
    // Each seed is a length byte, the user id and the key list scrambled with that id, for example
    // 5, "90210", list. The empty id gives a zero length byte followed directly by the list. One
    // byte limits an id to 255 characters.
    for (const std::string user : {"90210", ""}) {
        seeds.push_back(std::string(1, static_cast<char>(user.size())) + user +
                        KXKeyDictionaryFile::scrambleKeyList(lines, user));
    }
    // This list is left unscrambled, and it has an empty line and the key "id" twice.
    seeds.push_back(std::string(1, '\x05') + "90210" + "id\n\nClass Name\nvalue\nid\n");
    return seeds;
}

Seeds loaderSeeds() {
    // The target reads archives without a password: the entries are plain.
    kxtools::ArchiveWriter screen;
    screen.addModels(loadingScreenModels()).setKey("", KXArchiveSettings::mask());
    kxtools::ArchiveWriter every;
    // The second archive adds a model of each class to the loading screen, so the damaged and
    // truncated seeds derived from it cover more kinds of entry than the first would.
    every.addModels(loadingScreenModels()).addModels(kxfuzz::oneModelPerClass()).setKey("", KXArchiveSettings::mask());
    const std::string archive = every.archiveBytes();
    Seeds seeds = {screen.archiveBytes(), archive, damaged(archive, 251), truncated(archive)};
    // Entries alone, which the target also loads as the model entries of an archive of its own.
    for (const kxtools::ArchiveWriter::Entry& entry : screen.entries()) {
        // The key list is left out because the target's wrapper brings its own Keys.pack and
        // places the input where model maps are expected.
        if (entry.first != "Keys.pack") {
            seeds.push_back(entry.second);
        }
    }
    return seeds;
}

Seeds modelMapSeeds() {
    Seeds seeds;
    std::string all;
    for (const kxtools::ArchiveWriter::Entry& entry : kxfuzz::everyClassWriter().entries()) {
        // Model entries are read against a key table that the target installs itself, so the key
        // list would be no use as input here.
        if (entry.first == "Keys.pack" || entry.second.empty()) {
            continue;
        }
        // A leading integer 0 keeps the first byte even (read as data, not as a patch list); the
        // target passes over objects that are no map.
        seeds.push_back(std::string(1, '\0') + entry.second);
        all += entry.second;
    }
    // Msgpack objects can simply follow one another, and the target reads until the input ends, so
    // this seed takes one model through the maps of every entry in a single run.
    seeds.push_back(std::string(1, '\0') + all);
    // The odd first byte makes this a patch list: offset 0x0010 is xored with 0x01 and offset
    // 0x0030 with 0x80, each offset taken modulo the size of the valid entry. The length 7 is
    // needed because of the zero bytes.
    seeds.push_back(std::string("\x01\x00\x10\x01\x00\x30\x80", 7));
    return seeds;
}

// The tree still belongs to the caller, which can therefore serialize it in both forms before
// freeing it.
std::string plistBytes(plist_t tree, bool binary) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (binary) {
        plist_to_bin(tree, &bytes, &length);
    } else {
        plist_to_xml(tree, &bytes, &length);
    }
    // The copy is made with the explicit length, since binary output contains zero bytes, and
    // before the library's buffer is freed below. If no buffer was produced, the pointer is still
    // null and the empty literal stands in for it.
    std::string out(bytes ? bytes : "", length);
    if (binary) {
        plist_to_bin_free(bytes);
    } else {
        plist_to_xml_free(bytes);
    }
    return out;
}

Seeds plistSeeds() {
    plist_t root = plist_new_dict();
    plist_t frames = plist_new_dict();
    plist_t frame = plist_new_dict();
    plist_dict_set_item(frame, "frame", plist_new_string("{{0,0},{16,16}}"));
    plist_dict_set_item(frame, "rotated", plist_new_bool(1));
    plist_dict_set_item(frame, "offset", plist_new_string("{1,-1}"));
    // Setting an item hands the node to its container, so the child nodes are not freed one by
    // one; plist_free on the root releases the whole tree.
    plist_dict_set_item(frames, "hero.png", frame);
    plist_dict_set_item(root, "frames", frames);
    plist_t metadata = plist_new_dict();
    plist_dict_set_item(metadata, "format", plist_new_uint(2));
    plist_dict_set_item(metadata, "version", plist_new_uint(1));
    plist_dict_set_item(metadata, "scale", plist_new_real(0.5));
    plist_dict_set_item(metadata, "blob", plist_new_data("\x01\x02\x03", 3));
    plist_dict_set_item(root, "metadata", metadata);
    plist_t list = plist_new_array();
    // The accented letter cannot be stored as ASCII, so the binary form has to use its UTF-16
    // string type.
    plist_array_append_item(list, plist_new_string("h\xC3\xA9llo"));
    // As an unsigned value this is 18446744073709551609, above the signed 64-bit range, which
    // tests how the reader converts large integers.
    plist_array_append_item(list, plist_new_uint(static_cast<std::uint64_t>(-7)));
    plist_array_append_item(list, plist_new_array());
    plist_dict_set_item(root, "list", list);
    const std::string xml = plistBytes(root, false);
    const std::string binary = plistBytes(root, true);
    plist_free(root);
    // A dictionary whose value is a UTF-16 string holding U+0000.
    std::string zero = std::string("bplist00\xD1\x01\x02\x51k\x62\x00\x61\x00\x00\x08\x0B\x0D", 21);
    // The trailer describes the 21 bytes before it: one-byte offsets and references, 3 objects,
    // and the offset table at 18, after 8 header bytes, 3 for the dictionary, 2 for the key and 5
    // for the string. Changing the body means recomputing these and the three offsets 8, 11 and
    // 13.
    std::string trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 3;
    trailer[31] = 18;
    zero += trailer;
    // The third seed drops its first eight bytes because mode 2 puts "bplist00" back, and the mode
    // 1 seed holds only dictionary entries because the target wraps them in the enclosing tags.
    return {std::string(1, '\0') + xml, std::string(1, '\0') + binary, std::string(1, '\x02') + binary.substr(8),
            std::string(1, '\x01') + "<string>v</string><key>n</key><integer>-3</integer><key>r</key><real>1e9</real>",
            std::string(1, '\0') + damaged(binary, 5), std::string(1, '\0') + zero};
}

Seeds pvrSeeds() {
    using kxtest::PVRFileBuilder;
    Seeds seeds;
    // The payload has to match the size and format in the header. A 4 by 4 image at four bytes a
    // pixel takes 64, 16 and 4 bytes for its three levels, 84 in all.
    const std::string files[] = {
        PVRFileBuilder::v2(4, 4, 0x12, PVRFileBuilder::pattern(84)),
        PVRFileBuilder::v2(8, 8, 0x19, PVRFileBuilder::pattern(128)),
        PVRFileBuilder::v2(4, 4, 0x1B, PVRFileBuilder::pattern(21)),
        PVRFileBuilder::v3(0x0808080861626772ull, 4, 4, 3, 8, PVRFileBuilder::pattern(84)),
        PVRFileBuilder::v3(3, 8, 8, 1, 0, PVRFileBuilder::pattern(32)),
    };
    for (const std::string& file : files) {
        // The whole file comes with all three capability bits set and the truncated one with none,
        // so both ends of the capability range are in the corpus.
        seeds.push_back(std::string(1, '\x07') + file);
        seeds.push_back(std::string(1, '\0') + truncated(file));
    }
    return seeds;
}

Seeds userDefaultSeeds() {
    sg::SGUserDefaultStore store("unused");
    // This has to run before the setters below, as it is the seed for a store without entries.
    const std::string empty = sg::SGUserDefaultStore::serialize(store.entries());
    store.setBool("sound", true);
    // The value needs more than 32 bits and is negative; the strings after it bring UTF-8, a line
    // break, quotes, and an empty key with an empty value, which a line-based format must keep
    // apart from its own separators.
    store.setInteger("best score", -12345678901LL);
    store.setString("name", "Player \xC3\xA9\n\"one\"");
    store.setString("", "");
    const std::string full = sg::SGUserDefaultStore::serialize(store.entries());
    const std::string firstFormat = kxtest::serializeFormatOne(store.entries());
    return {empty, full, truncated(full), damaged(full, 3), firstFormat, damaged(firstFormat, 3)};
}

// The names must equal those in main's target list, because main looks them up there; a target
// without an entry simply gets no .dict file.
const std::map<std::string, std::vector<std::string>>& dictionaries() {
    static const std::map<std::string, std::vector<std::string>> words = {
        {"fnt_fuzz", {"info face=", "common lineHeight=", "page id=", "chars count=", "char id=", "kernings count=",
                      "kerning first=", " second=", " amount=", " x=", " y=", " width=", " height=", " xoffset=",
                      " yoffset=", " xadvance=", " padding=", " file=", "\""}},
        {"plist_fuzz", {"<dict>", "</dict>", "<key>", "</key>", "<string>", "</string>", "<integer>", "</integer>",
                        "<real>", "</real>", "<true/>", "<false/>", "<array>", "</array>", "<data>", "</data>",
                        "<date>", "</date>", "<plist version=\"1.0\">", "</plist>", "<?xml version=\"1.0\"?>",
                        "bplist00", "&#0;", "&amp;"}},
        {"user_default_fuzz", {"KXUserDefaults 2\n", "KXUserDefaults 1\n", "end ", "b ", "i ", "s ", "\n"}},
        {"image_fuzz", {"IHDR", "IDAT", "IEND", "PLTE", "tRNS", "gAMA", "\xFF\xD8", "\xFF\xD9", "\xFF\xC0", "\xFF\xC4",
                        "\xFF\xDA", "\xFF\xDB"}},
        {"compressed_fuzz", {"CCZ!", "CCZp", "\x1F\x8B\x08", "=="}},
    };
    return words;
}

// One line of a libFuzzer dictionary: the word quoted, with quotes, backslashes and other bytes
// outside printable ASCII as \xHH.
std::string dictionaryLine(const std::string& word) {
    std::string line = "\"";
    for (const char c : word) {
        // The cast matters where char is signed: 0xD8 would otherwise be negative and print as
        // FFFFFFD8. A line break comes out as \x0A, and each escape takes four characters plus the
        // terminator, within the buffer of 8.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            line += hex;
        } else {
            line += c;
        }
    }
    return line + "\"\n";
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this check catches it as well as
    // a failed write. The exception ends only the current target, in main.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

// Targets are handled independently: an exception is reported and sets the exit code to 1, but the
// remaining targets still run. A wrong argument count exits with 2 before anything is touched.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kx-fuzz-seeds OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::vector<std::pair<std::string, std::function<Seeds()>>> targets = {
        {"archive_reader_fuzz", archiveReaderSeeds}, {"compressed_fuzz", compressedSeeds},
        {"fnt_fuzz", fntSeeds},                      {"image_fuzz", imageSeeds},
        {"keys_pack_fuzz", keysPackSeeds},           {"loader_fuzz", loaderSeeds},
        {"model_map_fuzz", modelMapSeeds},           {"plist_fuzz", plistSeeds},
        {"pvr_fuzz", pvrSeeds},                      {"user_default_fuzz", userDefaultSeeds},
    };
    int status = 0;
    for (const auto& [name, make] : targets) {
        const auto start = std::chrono::steady_clock::now();
        try {
            // The seeds are complete in memory before the old folder is removed, so a builder that
            // throws leaves the previous corpus in place.
            const Seeds seeds = make();
            const std::filesystem::path folder = root / name;
            // Clearing the folder keeps higher-numbered seeds of an earlier run from surviving
            // when there are now fewer. It also deletes anything else stored there, such as inputs
            // a fuzzer has added.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            for (std::size_t i = 0; i < seeds.size(); ++i) {
                writeFile(folder / ("seed-" + std::to_string(i)), seeds[i]);
            }
            const auto words = dictionaries().find(name);
            if (words != dictionaries().end()) {
                std::string dict;
                for (const std::string& word : words->second) {
                    dict += dictionaryLine(word);
                }
                // The dictionary goes beside the folder, not into it, where it would count as one
                // more seed.
                writeFile(root / (name + ".dict"), dict);
            }
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            std::printf("seeds: %s %zu files in %lld ms\n", name.c_str(), seeds.size(), static_cast<long long>(ms.count()));
            if (seeds.empty()) {
                status = 1;
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "seeds: %s failed: %s\n", name.c_str(), error.what());
            status = 1;
        }
    }
    return status;
}
