/*
 * Checks the image and label models of the interface: the attributes they declare, how they turn
 * attribute values into typed results, and how an image passes its name to the sprite container it
 * shows. The model store is shared by the whole process, so both fixtures clear it before and
 * after each test. Labels are covered in two steps: first the model's own reading of font id,
 * alignment and tracking, then the node that createLabelNode builds from those attributes, which
 * needs a font file on disk and a GL context.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>
#include <memory>
#include <string>

#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/store/KXModelListener.h"
#include "engine/labels/SGLabelBMFont.h"
#include "engine/platform/SGPNGWriter.h"
#include "tests/description/models/ModelChecks.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/support/TempDir.h"

using Row = kxmodelchecks::TextRow;

namespace {

class InterfaceObjectsTest : public ::testing::Test {
protected:
    void SetUp() override { KXModelController::shared()->clear(); }
    void TearDown() override { KXModelController::shared()->clear(); }
};

// A store whose data folder holds the font files written by the test, with a GL context for labels.
class LabelNodeTest : public kxtest::SpriteGLTestContext {
protected:
    // The store is cleared before it is pointed at the temporary folder, where createLabelNode
    // then finds the files of writeFont.
    void SetUp() override
    {
        KXModelController::shared()->clear();
        kxtest::SpriteGLTestContext::SetUp();
        KXModelController::shared()->setDataDirectory(dir.path());
    }
    void TearDown() override
    {
        // dir is destroyed with the fixture, after TearDown has run, so the store is turned away
        // from that folder first.
        KXModelController::shared()->setDataDirectory("data");
        KXModelController::shared()->clear();
    }
    // A registered font model with a one-glyph font file and its page image.
    std::shared_ptr<KXModelFont> writeFont()
    {
        auto font = KXModelController::shared()->createModel<KXModelFont>();
        // The file name contains the model's id, for example KXModelFont_ID1.fnt for id 1, so the
        // model has to exist before its file can be written. The one glyph, 48, is the digit 0.
        dir.write("fonts/KXModelFont_ID" + std::to_string(font->id()) + ".fnt",
                  "info face=\"Test\" size=16\n"
                  "common lineHeight=16 base=12 scaleW=8 scaleH=8 pages=1\n"
                  "page id=0 file=\"page.png\"\n"
                  "char id=48 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=9 page=0\n");
        // 8 x 8 pixels of 4 bytes make 256 bytes, all 255, so an opaque white page. The size has
        // to agree with scaleW and scaleH in the font file, and the image sits beside that file
        // under the name it gives.
        std::vector<std::uint8_t> page(8 * 8 * 4, 255);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(sg::SGPNGWriter::writeRGBA(dir.file("fonts/page.png"), page.data(), 8, 8, false));
        return font;
    }
    kxtest::TempDir dir;
};


// The cast is unchecked: the name must belong to an attribute that is a KXAttributeString or
// derives from it, as the string list attributes have to for "Action" and "Alignment".
void setLabelText(KXModel& model, const char* attribute, const std::string& text)
{
    static_cast<KXAttributeString*>(model.attribute(attribute))->setValue(text, true);
}

// Gives a new label with this one attribute changed and the rest at their defaults, so a case
// depends on nothing an earlier one set.
std::shared_ptr<KXModelObjectLabel> labelWith(const char* attribute, const std::string& text)
{
    auto label = KXModelObjectLabel::create();
    static_cast<KXAttributeString*>(label->attribute(attribute))->setValue(text, true);
    return label;
}

} // namespace

TEST_F(InterfaceObjectsTest, ImageAndLabelDeclareTheirAttributes)
{
    // A row holds the attribute's name, its class and its default as text. Stick To Edge is on for
    // images but off for labels.
    kxmodelchecks::checkClass("KXModelObjectImage", {
        {"Image", "KXAttributeSprite", "none"},
        {"Autohide", "KXAttributeFloat", "0"},
        {"Stick To Edge", "KXAttributeBool", "true"},
    });
    kxmodelchecks::checkClass("KXModelObjectLabel", {
        {"Action", "KXAttributeStringList", ""},
        {"World", "KXAttributeStringList", ""},
        {"Score Type", "KXAttributeStringList", ""},
        {"Amount", "KXAttributeStringList", ""},
        {"Score Modifier", "KXAttributeInt", "0"},
        {"Alignment", "KXAttributeStringList", ""},
        {"Text", "KXAttributeString", ""},
        {"Font", "KXAttributeStringList", ""},
        {"Tracking", "KXAttributeFloat", "0"},
        {"Stick To Edge", "KXAttributeBool", "false"},
        {"Autohide", "KXAttributeFloat", "0"},
        {"Calculated Size", "KXAttributeSize", "100x100"},
    });
    EXPECT_EQ(KXModelController::shared()->createModel("KXModelObjectImage")->name(), "Image");
    EXPECT_EQ(KXModelController::shared()->createModel("KXModelObjectLabel")->name(), "Untitled");
}

TEST_F(InterfaceObjectsTest, ImageShowsItsContainerAndGivesItItsName)
{
    auto image = KXModelObjectImage::create();
    EXPECT_EQ(image->mainAnimation(), nullptr);
    auto container = KXModelSpriteContainer::create("picture");
    kxmodelchecks::ModelEvents counter;
    image->addListener(&counter);
    image->setImage(container);
    EXPECT_EQ(counter.attributeChanges, 1);
    EXPECT_EQ(image->mainAnimation(), container);

    // Names travel one way, from the image to its container. Renaming the container leaves the
    // image's name alone.
    image->setName("Play");
    EXPECT_EQ(container->name(), "Play");
    container->setName("Other");
    EXPECT_EQ(image->name(), "Play");

    // Only a change of the flag notifies.
    counter.attributeChanges = 0;
    // The flag is true by default, so this call changes nothing and must stay silent; the next one
    // does change it.
    image->setStickToEdge(true);
    EXPECT_EQ(counter.attributeChanges, 0);
    image->setStickToEdge(false);
    EXPECT_EQ(counter.attributeChanges, 1);
    EXPECT_FALSE(image->stickToEdge());
    // counter is a local declared after image and is destroyed before it, so it has to be taken
    // off the listener list first.
    image->removeListener(&counter);

    // A copy shows the same container and keeps renaming it.
    auto copy = std::static_pointer_cast<KXModelObjectImage>(image->clone(false, false));
    EXPECT_EQ(copy->mainAnimation(), container);
    copy->setName("Copy");
    EXPECT_EQ(container->name(), "Copy");
}

TEST_F(InterfaceObjectsTest, LabelReadsFontAlignmentAndTracking)
{
    KXModelController* store = KXModelController::shared();
    auto font = store->createModel<KXModelFont>();
    // The id is read from the leading digits: "12xyz" gives 12, while an empty text or "abc" gives
    // 0. "99999999999" does not fit in 32 bits and gives 0, not a wrapped number. Whether the id
    // belongs to a font plays no part here; that is settled when a node is created.
    const struct {
        std::string text;
        std::uint32_t id;
    } fonts[] = {
        {"", 0}, {"abc", 0}, {std::to_string(font->id()), font->id()}, {"12xyz", 12}, {"99999999999", 0},
    };
    for (const auto& c : fonts) {
        EXPECT_EQ(labelWith("Font", c.text)->fontId(), c.id) << c.text;
    }

    // Results are 0 for left, 1 for centre and 2 for right. The alignment attribute counts for
    // kScoreVector, where an empty text means centre; kCustomVector stays centred whichever side
    // is set.
    const struct {
        const char* action;
        const char* alignment;
        int expected;
    } alignments[] = {
        {"kScoreVector", "kSGTextAlignmentLeft", 0},
        {"kScoreVector", "kSGTextAlignmentRight", 2},
        {"kScoreVector", "kSGTextAlignmentCenter", 1},
        {"kScoreVector", "", 1},
        {"kCustomVector", "kSGTextAlignmentLeft", 1},
        {"kCustomVector", "kSGTextAlignmentRight", 1},
    };
    for (const auto& c : alignments) {
        auto label = labelWith("Action", c.action);
        static_cast<KXAttributeString*>(label->attribute("Alignment"))->setValue(c.alignment, true);
        EXPECT_EQ(label->alignment(), c.expected) << c.action << " " << c.alignment;
        // The anchor follows from the alignment: 0, 1 and 2 give x = 0, 0.5 and 1, so
        // right-aligned text is anchored at its right edge.
        EXPECT_EQ(label->anchorPoint().x, 0.5f * static_cast<float>(c.expected));
        EXPECT_EQ(label->anchorPoint().y, 0.5f);
    }

    // The fraction is cut off toward zero, so -0.5 gives 0 and -3.7 gives -3, where rounding down
    // would give -1 and -4. Values beyond the int range stop at its ends, because converting such
    // a float directly is undefined in C++.
    const struct {
        float tracking;
        int spacing;
    } trackings[] = {{2.9f, 2}, {-0.5f, 0}, {-3.7f, -3}, {1e20f, INT_MAX}, {-1e20f, INT_MIN}};
    for (const auto& c : trackings) {
        auto label = KXModelObjectLabel::create();
        static_cast<KXAttributeFloat*>(label->attribute("Tracking"))->setValue(c.tracking, true);
        EXPECT_EQ(label->letterSpacing(), c.spacing) << c.tracking;
    }

    auto label = KXModelObjectLabel::create();
    static_cast<KXAttributeSize*>(label->attribute("Calculated Size"))->setValue(sg::SGSize(40.0f, 12.0f), true);
    // The stored size comes back for both arguments tried, 0 and 9.
    EXPECT_EQ(label->defaultSize(0.0f).width, 40.0f);
    EXPECT_EQ(label->defaultSize(9.0f).height, 12.0f);
    EXPECT_EQ(label->mainAnimation(), nullptr);
}

TEST_F(LabelNodeTest, LabelNodeNeedsAFontAndShowsItsAction)
{
    KXModelController* store = KXModelController::shared();
    auto notFont = store->createModel<KXModelObjectImage>();
    auto missingFile = store->createModel<KXModelFont>();
    // Five ways to have no usable font: no text, no number, the id of an image, a font model
    // without a file, and an id that no model has. Each gives null.
    for (const std::string& text : {std::string(), std::string("abc"), std::to_string(notFont->id()),
                                    std::to_string(missingFile->id()), std::string("4000000")}) {
        EXPECT_EQ(labelWith("Font", text)->createLabelNode(0), nullptr) << text;
    }
    // Placed after the null checks so that they still run on a machine without a GL context; the
    // nodes built below need one.
    if (!context) {
        GTEST_SKIP() << "no GL context";
    }
    auto font = writeFont();
    auto section = store->createModel<KXModelLevelSection>();
    section->setName("Forest");

    // start is the value handed to createLabelNode. kStartSceneName takes it as a section's id and
    // shows that section's name, or "0" when it is 0 or belongs to another kind of model.
    // kScoreVector shows "0" even for a section's id, and kCustomVector shows the label's own
    // text.
    const struct {
        const char* action;
        std::uint32_t start;
        std::string text;
    } cases[] = {
        {"kCustomVector", 0, "Hello"},
        {"kStartSceneName", section->id(), "Forest"},
        {"kStartSceneName", 0, "0"},
        {"kStartSceneName", font->id(), "0"},
        {"kScoreVector", section->id(), "0"},
    };
    for (const auto& c : cases) {
        auto label = labelWith("Font", std::to_string(font->id()));
        setLabelText(*label, "Action", c.action);
        // Text and right alignment are set for each action, so differences in the result come from
        // the action and start alone.
        setLabelText(*label, "Text", "Hello");
        setLabelText(*label, "Alignment", "kSGTextAlignmentRight");
        static_cast<KXAttributeFloat*>(label->attribute("Tracking"))->setValue(2.9f, true);
        sg::SGLabelBMFont* node = label->createLabelNode(c.start);
        ASSERT_NE(node, nullptr) << c.action;
        EXPECT_EQ(std::string(node->getString()), c.text) << c.action;
        // Right alignment puts the anchor at 1, except for kCustomVector, which ignores it and
        // stays at 0.5.
        EXPECT_EQ(node->getAnchorPoint().x, std::string(c.action) == "kCustomVector" ? 0.5f : 1.0f) << c.action;
        EXPECT_EQ(node->getAnchorPoint().y, 0.5f);
        EXPECT_EQ(node->getLetterSpacing(), 2);
        // The node comes back autoreleased, so the test does not release it; code that keeps one
        // has to retain it.
        EXPECT_GE(node->getAutoreleaseCount(), 1u);
    }
}
