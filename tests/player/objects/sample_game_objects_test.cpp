/*
 * Draws a logo, a loading bar and a coin label built from the sample game's models, reads the
 * pixels back, and checks how a group renumbers the z order of its members. The fixture sets up
 * the GL context, the director's view and the game files in that order, then shares its own values
 * object. A test sets a number there, updates or draws the node, and compares text or pixels with
 * figures worked out by hand.
 */
#include <unistd.h>

#include <GLES2/gl2.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "description/models/objects/KXModelObject.h"
#include "description/models/objects/KXModelObjectGroup.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/resources/KXModelAtlas.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/labels/SGLabelBMFont.h"
#include "engine/platform/SGGLContext.h"
#include "engine/sprites/SGSpriteFrameCache.h"
#include "engine/textures/SGTexture2D.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPObjectGroup.h"
#include "player/objects/KXPObjectImage.h"
#include "player/objects/KXPObjectLoadingBar.h"
#include "player/objects/KXPObjectText.h"
#include "tests/engine/PixelProbe.h"
#include "tests/player/SampleGameFiles.h"

using kxtest::PixelProbe;

namespace {

constexpr int kWidth = 1136;
constexpr int kHeight = 640;

// Feeds the drawn objects with numbers a test writes into current and progress. The entry name is
// ignored, so a lookup by name gives the same record as currentEntry.
class SampleValues : public KXPInterfaceValues {
public:
    Entry currentEntry() const override { return current; }
    Entry entry(const std::string&) const override { return current; }
    std::uint64_t loadingProgress() const override { return progress; }
    Entry current;
    std::uint64_t progress = 0;
};

using kxtest::named;

// The sample game's loose files loaded whole, its atlases in the frame cache, drawn on a headless
// window of the design size (one point one pixel).
class SampleGameObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest still runs TearDown after a skip or a failed assertion here, so TearDown has
        // to cope with a null context and unshared values.
        if (!kxtest::sampleGameWritten()) {
            GTEST_SKIP() << "the sample game is not written under " << kxtest::gamesFolder();
        }
        // The final 0 keeps a driver already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = sg::SGGLContext::create(kWidth, kHeight, true);
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
        sg::SGDirector* director = sg::SGDirector::sharedDirector();
        auto* view = new sg::SGEGLView();
        view->setFrameSize(kWidth, kHeight);
        director->setOpenGLView(view);
        director->setProjection(sg::SGDirector::kProjection2D);
        std::string error;
        ASSERT_TRUE(kxtest::loadSampleGameFiles(&error)) << error;
        // This points into the fixture, which is destroyed after the test, so TearDown has to
        // clear it again.
        KXPInterfaceValues::setShared(&values);
    }
    void TearDown() override
    {
        KXPInterfaceValues::setShared(nullptr);
        kxtest::unloadSampleGame();
    }
    static void draw(sg::SGNode* node)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        node->visit();
    }
    // Sums the three colour channels (0 to 765), so even the logo's dark border (120, 60, 0)
    // counts as lit with 180.
    static bool lit(int x, int y)
    {
        const PixelProbe::Rgba p = PixelProbe::at(x, y);
        return p.r + p.g + p.b > 120;
    }
    // Lit pixels of the rectangle.
    static int litCount(int x, int y, int width, int height)
    {
        const std::vector<std::uint8_t> pixels = sg::SGGLContext::readPixels(x, y, width, height);
        int count = 0;
        // Four bytes make a pixel, and the fourth is left out of the sum. Testing i + 3 keeps the
        // reads inside the buffer; an empty one gives 0.
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            count += pixels[i] + pixels[i + 1] + pixels[i + 2] > 120 ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<sg::SGGLContext> context;
    SampleValues values;
};

TEST_F(SampleGameObjectsTest, StartScreenLogoAndLoadingBar)
{
    auto logoModel = named<KXModelObjectImage>("Logo");
    auto barModel = named<KXModelObjectLoadingBar>("Loading Bar");
    ASSERT_TRUE(logoModel && barModel);
    sg::SGNode* screen = new sg::SGNode();
    screen->autorelease();
    KXPObjectImage* logo = KXPObjectImage::create(logoModel, true, 1.0f);
    ASSERT_EQ(logo->getChildrenCount(), 1u) << "the logo's sprite";
    screen->addChild(logo);
    screen->addChild(KXPObjectLoadingBar::create(barModel));

    values.progress = 37;
    draw(screen);
    // The logo, 320 x 96 at (568, 400): its fill inside, its border at the edge, nothing outside.
    EXPECT_TRUE(PixelProbe::is(568, 400, 255, 200, 60));
    // The edge pixel (120, 60, 0), softened a little by the texture filter.
    const PixelProbe::Rgba edge = PixelProbe::at(408, 400);
    EXPECT_NEAR(edge.r, 120, 20);
    EXPECT_NEAR(edge.g, 60, 20);
    EXPECT_TRUE(PixelProbe::blank(404, 400));
    // The logo spans y 352 to 448, so this point is 4 above its top edge.
    EXPECT_TRUE(PixelProbe::blank(568, 452));
    // The bar, 400 x 4 around (568, 200), filled 148 points from x 368.
    EXPECT_TRUE(lit(380, 200));
    // 37 percent of 400 is 148, so the fill ends at x 516: 514 and 520 sit on either side of that
    // end, and 700 is in the unfilled rest.
    EXPECT_TRUE(lit(514, 200));
    EXPECT_FALSE(lit(520, 200));
    EXPECT_FALSE(lit(700, 200));
    EXPECT_FALSE(lit(360, 200));
}

TEST_F(SampleGameObjectsTest, HudCoinsLabelShowsTheScore)
{
    auto model = named<KXModelObjectLabel>("Coins");
    ASSERT_TRUE(model);
    KXPObjectText* text = KXPObjectText::create(model);
    ASSERT_NE(text->label(), nullptr) << "the sample font";
    values.current.coins.current = 7;
    text->update(0.0f);
    EXPECT_STREQ(text->label()->getString(), "7");
    draw(text);
    const sg::SGPoint at = model->position(0, 0.0f);
    const int shortText = litCount(static_cast<int>(at.x) - 150, static_cast<int>(at.y) - 30, 300, 60);
    EXPECT_GT(shortText, 0);

    values.current.coins.current = 7777777;
    text->update(1.0f / 60);
    EXPECT_STREQ(text->label()->getString(), "7777777");
    draw(text);
    // The same digit seven times should light far more pixels than one; draw clears the frame
    // first, so the first text adds nothing to this count.
    EXPECT_GT(litCount(static_cast<int>(at.x) - 150, static_cast<int>(at.y) - 30, 300, 60), 3 * shortText);
}

TEST_F(SampleGameObjectsTest, CrowdGroupOrdersItsMembers)
{
    auto groupModel = named<KXModelObjectGroup>("Crowd");
    ASSERT_TRUE(groupModel);
    ASSERT_FALSE(groupModel->children().empty());
    sg::SGNode* layer = new sg::SGNode();
    layer->autorelease();
    KXPObjectGroup* group = KXPObjectGroup::create(groupModel);
    group->setWorldLayer(layer);
    layer->addChild(group);
    // Runtime stand-ins for the members, stacked in the wrong order.
    std::vector<KXPObject*> members;
    int z = 40;
    float y = 100.0f;
    for (const auto& child : groupModel->children()) {
        auto* member = new KXPObject(std::static_pointer_cast<KXBaseModelObject>(child));
        member->autorelease();
        member->setPosition(sg::SGPoint(0.0f, y));
        // Three members at y 100, 200 and 300 would get z 40, 39 and 38, the reverse of the
        // expected order.
        layer->addChild(member, z--);
        members.push_back(member);
        y += 100.0f;
    }
    group->update(0.0f);
    // Not "gSortAsc": the smaller y first, from the smallest z order of the members.
    for (std::size_t i = 0; i < members.size(); ++i) {
        // z has ended one below the smallest order handed out. With three members it is 37, so the
        // expected orders are 38, 39 and 40.
        EXPECT_EQ(members[i]->getZOrder(), z + 1 + static_cast<int>(i));
    }
}

} // namespace
