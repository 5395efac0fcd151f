/*
 * Checks how the shared sprite frame cache turns sheet descriptions into frames that can be looked
 * up by name. One group of tests builds the descriptions in memory as nested dictionaries and
 * passes a bare texture along, so no files are needed. The other writes property lists and PNGs to
 * a temporary folder and lets the cache find the texture itself. The frame cache is a process-wide
 * singleton, so both fixtures purge it after a test; otherwise frames and recorded list paths
 * would carry over to the next one.
 */
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/base/SGArray.h"
#include "engine/director/SGConfiguration.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGPoolManager.h"
#include "engine/sprites/SGSpriteFrame.h"
#include "engine/sprites/SGSpriteFrameCache.h"
#include "engine/base/SGString.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureCache.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGPNGWriter.h"
#include "tests/engine/GLTestContext.h"
#include "tests/support/TempDir.h"

using sg::SGDictionary;
using sg::SGObject;
using sg::SGSpriteFrame;
using sg::SGSpriteFrameCache;

namespace {

SGObject* text(const char* value) {
    return sg::SGString::create(value);
}

// A dictionary of the entries in order, as the property-list reader makes it (autoreleased).
SGDictionary* dict(std::initializer_list<std::pair<const char*, SGObject*>> entries) {
    SGDictionary* d = SGDictionary::create();
    for (const auto& entry : entries) {
        // setObject takes the value first and the key second, the reverse of the pair's order. An
        // empty list leaves an empty dictionary, which the tests use for a frame without keys.
        d->setObject(entry.second, entry.first);
    }
    return d;
}

// The format number is stored as text, so sheet(3, frames) yields metadata {format: "3"} beside
// the frames. The temporary string behind c_str() lives until the whole expression ends, after
// text() has read it.
SGDictionary* sheet(int format, SGDictionary* frames) {
    return dict({{"metadata", dict({{"format", text(std::to_string(format).c_str())}})}, {"frames", frames}});
}

// Pixel and point getters are compared with the same numbers, so these checks hold only while one
// point equals one pixel. A null frame ends this helper alone; the calling test carries on.
void expectFrame(const SGSpriteFrame* f, sg::SGRect rect, bool rotated, sg::SGPoint offset, sg::SGSize size) {
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->getRectInPixels().equals(rect));
    EXPECT_TRUE(f->getRect().equals(rect));
    EXPECT_EQ(f->isRotated(), rotated);
    EXPECT_TRUE(f->getOffsetInPixels().equals(offset));
    EXPECT_TRUE(f->getOffset().equals(offset));
    EXPECT_TRUE(f->getUntrimmedSizeInPixels().equals(size));
    EXPECT_TRUE(f->getUntrimmedSize().equals(size));
}

class SpriteFrameCacheTest : public ::testing::Test {
protected:
    // The fixture owns one reference to each texture from new and gives it back here. The pop then
    // lets go of the autoreleased dictionaries, texts and frames the test made.
    ~SpriteFrameCacheTest() override {
        SGSpriteFrameCache::purgeSharedSpriteFrameCache();
        texture->release();
        other->release();
        sg::SGPoolManager::sharedPoolManager()->pop();
    }

    // Fetched anew for each test, since the destructor purged the instance the previous test used.
    // Code that purges in mid-test must fetch this pointer again.
    SGSpriteFrameCache* cache = SGSpriteFrameCache::sharedSpriteFrameCache();
    sg::SGTexture2D* texture = new sg::SGTexture2D();
    // A second texture lets a test tell which of two sheets a frame came from. Neither texture is
    // given pixels; the tests compare pointers and reference counts.
    sg::SGTexture2D* other = new sg::SGTexture2D();
};

} // namespace

TEST_F(SpriteFrameCacheTest, ReadsEveryFormat) {
    // Format 0 spreads a frame over separate number keys. The original width is given as -64 and
    // expected as 64 below, so the sign is dropped.
    cache->addSpriteFramesWithDictionary(
        sheet(0, dict({{"f0", dict({{"x", text("1")}, {"y", text("2")}, {"width", text("30")}, {"height", text("40")},
                                    {"offsetX", text("-1.5")}, {"offsetY", text("2.5")},
                                    {"originalWidth", text("-64")}, {"originalHeight", text("48")}})}})),
        texture);
    // Formats 1 and 2 pack the rectangle into one text and share their key names; they differ in
    // whether "rotated" counts.
    cache->addSpriteFramesWithDictionary(
        sheet(1, dict({{"f1", dict({{"frame", text("{{3,4},{10,12}}")}, {"offset", text("{1,-1}")},
                                    {"sourceSize", text("{14,16}")}, {"rotated", text("true")}})}})),
        texture);
    cache->addSpriteFramesWithDictionary(
        sheet(2, dict({{"f2", dict({{"frame", text("{{5,6},{7,8}}")}, {"offset", text("{0,2}")},
                                    {"sourceSize", text("{9,10}")}, {"rotated", text("true")}})},
                       {"f2b", dict({{"frame", text("{{0,0},{1,1}}")}, {"rotated", text("false")}})}})),
        texture);
    cache->addSpriteFramesWithDictionary(
        sheet(3, dict({{"a.png", dict({{"spriteSize", text("{20,22}")}, {"spriteOffset", text("{1,2}")},
                                       {"spriteSourceSize", text("{24,26}")},
                                       {"textureRect", text("{{50,60},{99,99}}")}, {"textureRotated", text("true")},
                                       {"aliases", sg::SGArray::create(text("b"), text("c"))}})}})),
        texture);

    expectFrame(cache->spriteFrameByName("f0"), {1, 2, 30, 40}, false, {-1.5f, 2.5f}, {64, 48});
    // Format 1 has no rotation even when the key is there.
    expectFrame(cache->spriteFrameByName("f1"), {3, 4, 10, 12}, false, {1, -1}, {14, 16});
    expectFrame(cache->spriteFrameByName("f2"), {5, 6, 7, 8}, true, {0, 2}, {9, 10});
    // f2b gives neither offset nor source size, and both are expected to read as zero.
    expectFrame(cache->spriteFrameByName("f2b"), {0, 0, 1, 1}, false, {0, 0}, {0, 0});
    // Format 3 takes the size from spriteSize, not from the texture rectangle.
    expectFrame(cache->spriteFrameByName("a.png"), {50, 60, 20, 22}, true, {1, 2}, {24, 26});
    // Aliases are compared by pointer: they must lead to the very same frame object, not to an
    // equal copy.
    EXPECT_EQ(cache->spriteFrameByName("b"), cache->spriteFrameByName("a.png"));
    EXPECT_EQ(cache->spriteFrameByName("c"), cache->spriteFrameByName("a.png"));
    EXPECT_EQ(cache->spriteFrameByName("a.png")->getTexture(), texture);
    EXPECT_EQ(cache->spriteFrameByName("missing"), nullptr);
    // A null name is a valid question with the answer null, just like an unknown name.
    EXPECT_EQ(cache->spriteFrameByName(nullptr), nullptr);
}

TEST_F(SpriteFrameCacheTest, FirstSheetWinsAndLaterAliasesReplace) {
    // The x origin in rect works as a tag: 1 and 2 mark the first sheet's frames, 9 and 3 the
    // second's.
    auto frame3 = [](const char* rect, SGObject* aliases) {
        return dict({{"spriteSize", text("{1,1}")}, {"textureRect", text(rect)}, {"aliases", aliases}});
    };
    cache->addSpriteFramesWithDictionary(sheet(3, dict({{"x", frame3("{{1,0},{1,1}}", sg::SGArray::create(text("al")))},
                                                        {"y", frame3("{{2,0},{1,1}}", sg::SGArray::create())}})),
                                         texture);
    // This sheet repeats "x", adds "z" and claims the alias "al" that the first sheet gave to x.
    cache->addSpriteFramesWithDictionary(
        sheet(3, dict({{"x", frame3("{{9,0},{1,1}}", sg::SGArray::create(text("lost")))},
                       {"z", frame3("{{3,0},{1,1}}", sg::SGArray::create(text("al"), text("more")))}})),
        other);

    SGSpriteFrame* x = cache->spriteFrameByName("x");
    ASSERT_NE(x, nullptr);
    // 1 and not 9: the frame already cached under the name stays, along with its texture.
    EXPECT_FLOAT_EQ(x->getRect().origin.x, 1.0f);
    EXPECT_EQ(x->getTexture(), texture);
    // A skipped frame brings no aliases; the alias "al" now names z.
    EXPECT_EQ(cache->spriteFrameByName("lost"), nullptr);
    // Names of frames and aliases follow opposite rules: a repeated frame name is ignored, while a
    // repeated alias moves to the newest frame that lists it.
    EXPECT_EQ(cache->spriteFrameByName("al"), cache->spriteFrameByName("z"));
    EXPECT_EQ(cache->spriteFrameByName("more"), cache->spriteFrameByName("z"));
    EXPECT_EQ(cache->spriteFrameByName("z")->getTexture(), other);
}

TEST_F(SpriteFrameCacheTest, SkipsWhatASheetCannotMean) {
    // Shared by the two bad-format cases, so that the format number is the sole reason for those
    // sheets to be refused.
    SGDictionary* goodFrame = dict({{"frame", text("{{0,0},{2,2}}")}});
    struct Case {
        const char* what;
        SGDictionary* sheet;
        bool added;
    };
    // Missing or odd optional parts fall back to defaults and the frame is still added, while an
    // unknown format, absent frames, non-finite numbers or a negative size keep it out. "1e999" is
    // beyond the range of a double and reads as infinity. -2147483648 has no positive counterpart
    // in a 32-bit int, so dropping its sign needs care; the frame must be added all the same.
    const Case cases[] = {
        {"no metadata reads as format 0", dict({{"frames", dict({{"f", dict({{"width", text("3")}})}})}}), true},
        {"metadata that is not a dictionary", dict({{"metadata", text("x")}, {"frames", dict({{"f", dict({})}})}}), true},
        {"format 4", sheet(4, dict({{"f", goodFrame}})), false},
        {"format -1", sheet(-1, dict({{"f", goodFrame}})), false},
        {"no frames", dict({{"metadata", dict({{"format", text("1")}})}}), false},
        {"frames that are not a dictionary", dict({{"frames", text("x")}}), false},
        {"frame entry that is not a dictionary", sheet(1, dict({{"f", text("{{0,0},{2,2}}")}})), false},
        {"infinite width", sheet(0, dict({{"f", dict({{"width", text("1e999")}})}})), false},
        {"not-a-number offset", sheet(0, dict({{"f", dict({{"offsetX", text("nan")}})}})), false},
        {"negative height", sheet(1, dict({{"f", dict({{"frame", text("{{0,0},{2,-2}}")}})}})), false},
        {"most negative original width", sheet(0, dict({{"f", dict({{"originalWidth", text("-2147483648")}})}})),
         true},
        {"aliases that are not texts", sheet(3, dict({{"f", dict({{"aliases", sg::SGArray::create(dict({}))}})}})),
         true},
        {"aliases that are not an array", sheet(3, dict({{"f", dict({{"aliases", text("g")}})}})), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty cache, or an "f" added by an earlier case would satisfy
        // this one. The purge invalidates the old pointer, hence the new fetch.
        SGSpriteFrameCache::purgeSharedSpriteFrameCache();
        cache = SGSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFramesWithDictionary(c.sheet, texture);
        EXPECT_EQ(cache->spriteFrameByName("f") != nullptr, c.added);
        // "g" stands as plain text where an array of aliases belongs in the last case; it must not
        // become an alias.
        EXPECT_EQ(cache->spriteFrameByName("g"), nullptr);
    }
    // No expectation follows: a null dictionary just has to be survived.
    cache->addSpriteFramesWithDictionary(nullptr, texture);
}

TEST_F(SpriteFrameCacheTest, CopyKeepsValuesAndTexture) {
    SGSpriteFrame* frame = SGSpriteFrame::createWithTexture(texture, {1, 2, 3, 4}, true, {5, 6}, {7, 8});
    auto* copy = static_cast<SGSpriteFrame*>(frame->copy());
    expectFrame(copy, {1, 2, 3, 4}, true, {5, 6}, {7, 8});
    EXPECT_EQ(copy->getTexture(), texture);
    // Three owners: the fixture, the original frame, which the pool still keeps alive, and the
    // copy. A copy that shared the pointer without retaining it would give 2.
    EXPECT_EQ(texture->getReferenceCount(), 3u);
    // copy() hands its reference to the caller, unlike createWithTexture, whose result is
    // autoreleased.
    copy->release();

    // Without texture and file name there is nothing to hand out.
    auto* bare = new SGSpriteFrame();
    bare->initWithTextureFilename("", {0, 0, 1, 1}, false, {0, 0}, {1, 1});
    EXPECT_EQ(bare->getTexture(), nullptr);
    bare->release();
}

namespace {

// Sheets read from property-list files, with their textures through the texture cache.
class SpriteSheetFileTest : public kxtest::GLTestContext {
protected:
    // The base class sets up GL first, because gatherGLInfo queries the context. With the
    // temporary folder as search path, short names such as "plain.plist" resolve to the files
    // written here.
    void SetUp() override {
        kxtest::GLTestContext::SetUp();
        sg::SGConfiguration::sharedConfiguration()->gatherGLInfo();
        sg::SGFileUtils::sharedFileUtils()->setSearchPaths({dir.path()});
    }
    void TearDown() override {
        // Frames hold references to their textures, so the frame cache is emptied before the
        // texture cache.
        SGSpriteFrameCache::purgeSharedSpriteFrameCache();
        sg::SGTextureCache::purgeSharedTextureCache();
        sg::SGPoolManager::sharedPoolManager()->pop();
    }

    void writePNG(const std::string& name) {
        // Four opaque RGBA pixels, 2 x 2 x 4 = 16 bytes, matching the width and height passed to
        // the writer.
        const std::uint8_t pixels[] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
        ASSERT_TRUE(sg::SGPNGWriter::writeRGBA(dir.write(name, ""), pixels, 2, 2, false));
    }
    // A format-2 list with one frame of the name, and "metadata" naming the texture when it is given.
    void writeSheet(const std::string& name, const std::string& frame, const std::string& textureFileName = "") {
        std::string metadata = "<key>format</key><integer>2</integer>";
        if (!textureFileName.empty()) {
            metadata += "<key>textureFileName</key><string>" + textureFileName + "</string>";
        }
        // Here "rotated" is a property-list boolean rather than the text "true" of the in-memory
        // sheets, so the file tests cover that form too.
        dir.write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                        "<key>metadata</key><dict>" + metadata + "</dict>"
                        "<key>frames</key><dict><key>" + frame + "</key><dict>"
                        "<key>frame</key><string>{{0,0},{2,1}}</string><key>rotated</key><true/>"
                        "</dict></dict></dict></plist>");
    }
    sg::SGTexture2D* cachedTexture(const std::string& name) {
        return sg::SGTextureCache::sharedTextureCache()->textureForKey(name.c_str());
    }

    kxtest::TempDir dir;
};

} // namespace

TEST_F(SpriteSheetFileTest, TextureBesideTheListOrNamedByMetadata) {
    SGSpriteFrameCache* cache = SGSpriteFrameCache::sharedSpriteFrameCache();
    writePNG("plain.png");
    writeSheet("plain.plist", "p");
    cache->addSpriteFramesWithFile("plain.plist");
    ASSERT_NE(cache->spriteFrameByName("p"), nullptr);
    EXPECT_TRUE(cache->spriteFrameByName("p")->isRotated());
    // Checked for null first, since two null pointers would pass the comparison that follows.
    ASSERT_NE(cachedTexture("plain.png"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("p")->getTexture(), cachedTexture("plain.png"));

    writePNG("atlases/sheet.png");
    // The list's own name would not lead to sheet.png, so the metadata entry must be used, and it
    // is resolved against the list's folder: "sheet.png" becomes "atlases/sheet.png".
    writeSheet("atlases/atlas_ID3.plist", "q", "sheet.png");
    cache->addSpriteFramesWithFile("atlases/atlas_ID3.plist");
    ASSERT_NE(cache->spriteFrameByName("q"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("q")->getTexture(), cachedTexture("atlases/sheet.png"));
}

TEST_F(SpriteSheetFileTest, AListIsReadOnceButRetriedAfterAFailure) {
    SGSpriteFrameCache* cache = SGSpriteFrameCache::sharedSpriteFrameCache();
    // An absent file, a null path and malformed content must each return quietly and leave the
    // cache usable for the steps below.
    cache->addSpriteFramesWithFile("absent.plist");
    cache->addSpriteFramesWithFile(nullptr);
    dir.write("broken.plist", "not a property list");
    cache->addSpriteFramesWithFile("broken.plist");

    // Without its texture nothing is added or recorded.
    writeSheet("s.plist", "first");
    cache->addSpriteFramesWithFile("s.plist");
    EXPECT_EQ(cache->spriteFrameByName("first"), nullptr);
    writePNG("s.png");
    // The same call now succeeds because the failed attempt left no record of the path.
    cache->addSpriteFramesWithFile("s.plist");
    EXPECT_NE(cache->spriteFrameByName("first"), nullptr);

    // Recorded now: the changed list is not read again under the same path text.
    writeSheet("s.plist", "second");
    cache->addSpriteFramesWithFile("s.plist");
    // The file now holds "second", but "s.plist" was recorded by the successful load, so the call
    // returns without reading it.
    EXPECT_EQ(cache->spriteFrameByName("second"), nullptr);
}
