#include <GLES2/gl2.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/models/objects/KXModelObjectFlag.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/models/objects/KXModelObjectMirror.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/objects/KXModelObjectParticlesEmitter.h"
#include "description/models/objects/KXModelObjectTrail.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/particles/SGParticleSystemQuad.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/SGPNGWriter.h"
#include "engine/sprites/SGRenderTexture.h"
#include "engine/sprites/SGSprite.h"
#include "player/objects/KXPGradientNoise.h"
#include "player/objects/KXPObjectAssetFlag.h"
#include "player/objects/KXPObjectAssetLight.h"
#include "player/objects/KXPObjectAssetMirror.h"
#include "player/objects/KXPObjectAssetParticles.h"
#include "player/objects/KXPObjectAssetTrail.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPColorSprite.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPScreenScene.h"
#include "tests/engine/PixelProbe.h"
#include "tests/engine/SpriteTestTextures.h"
#include "tests/player/objects/ObjectModels.h"
#include "tests/player/objects/PhysicsWorld.h"
#include "tests/player/screens/DirectorFixture.h"
#include "tests/support/TempDir.h"

using kxtest::PixelProbe;
using objects_test::set;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A static box whose object casts shadows.
class ShadowBox : public KXPObjectAsset {
public:
    ShadowBox(b2World* world, const b2Vec2& centre, float half)
        : KXPObjectAsset(nullptr)
    {
        b2BodyDef definition;
        definition.position = centre;
        b2Body* body = world->CreateBody(&definition);
        b2PolygonShape shape;
        shape.SetAsBox(half, half);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.userData.pointer = reinterpret_cast<uintptr_t>(this);
        body->CreateFixture(&fixture);
        setBody(body);
    }
    bool castsShadow() override { return true; }
};

// A headless window of 320 x 240 (one point one pixel) with white effect maps under the data folder.
class EffectsPixelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = sg::SGGLContext::create(kWidth, kHeight, true);
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
        sg::SGDirector* director = sg::SGDirector::sharedDirector();
        auto* view = new sg::SGEGLView();
        view->setFrameSize(kWidth, kHeight);
        director->setOpenGLView(view);
        director->setProjection(sg::SGDirector::kProjection2D);
        KXModelController* store = KXModelController::shared();
        store->clear();
        std::filesystem::create_directories(dir.file("fx"));
        const std::vector<std::uint8_t> white(16 * 16 * 4, 255);
        for (const char* name : {"fx/lightMap.png", "fx/flagMap.png", "fx/trailMap.png"}) {
            ASSERT_TRUE(sg::SGPNGWriter::writeRGBA(dir.file(name), white.data(), 16, 16, false));
        }
        store->setDataDirectory(dir.path());
        KXPSettingsController::shared()->setSlowLoad(false);
        layer = new sg::SGNode();
    }
    void TearDown() override
    {
        if (layer) {
            layer->removeAllChildrenWithCleanup(true);
            layer->release();
        }
        sg::SGPoolManager::sharedPoolManager()->pop();
        KXModelController::shared()->clear();
    }
    void draw()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        layer->visit();
    }
    static bool lit(int x, int y)
    {
        const PixelProbe::Rgba p = PixelProbe::at(x, y);
        return p.r + p.g + p.b > 300;
    }

    kxtest::TempDir dir;
    std::unique_ptr<sg::SGGLContext> context;
    sg::SGNode* layer = nullptr;
};

TEST_F(EffectsPixelsTest, LightShowsTheShadowOfABox)
{
    objects_test::PhysicsWorld physics;
    auto model = KXModelController::shared()->createModel<KXModelObjectLight>();
    set<KXAttributeFloat>(*model, "Radius", 5.0f);
    set<KXAttributeBool>(*model, "Cast Shadow", true);
    auto* lamp = KXPObjectAssetLight::create(model);
    lamp->setPosition(sg::SGPoint(160.0f, 120.0f));
    layer->addChild(lamp);
    lamp->createPhysicsBody(physics.world(), false);
    // 40 points right of the light, 20 points wide.
    auto* box = new ShadowBox(physics.world(), b2Vec2(10.0f, 6.0f), 0.5f);
    lamp->update(1.0f / 60);
    draw();

    EXPECT_TRUE(lit(120, 120)) << "left of the light";
    EXPECT_TRUE(lit(160, 190)) << "above the light";
    EXPECT_TRUE(lit(240, 160)) << "right, outside the shadow";
    EXPECT_TRUE(PixelProbe::blank(240, 120)) << "behind the box";
    EXPECT_TRUE(PixelProbe::blank(250, 125)) << "behind the box";
    EXPECT_TRUE(PixelProbe::blank(300, 230)) << "outside the light's square";

    // Without the box the same spot is lit.
    box->release();
    lamp->update(1.0f / 60);
    draw();
    EXPECT_TRUE(lit(240, 120));
}

TEST_F(EffectsPixelsTest, FlagDrawsItsStrip)
{
    auto model = KXModelController::shared()->createModel<KXModelObjectFlag>();
    set<KXAttributeFloat>(*model, "Start Width", 20.0f);
    set<KXAttributeFloat>(*model, "End Width", 20.0f);
    set<KXAttributeFloat>(*model, "Length", 150.0f);
    set<KXAttributeFloat>(*model, "Wave Height", 0.0f);
    auto* flag = KXPObjectAssetFlag::create(model);
    ASSERT_NE(flag->texture(), nullptr) << "the data folder's flag map";
    flag->setPosition(sg::SGPoint(100.0f, 120.0f));
    layer->addChild(flag);
    draw();
    // 142.5 points long (the last column at 0.95), 40 tall.
    EXPECT_TRUE(lit(110, 120));
    EXPECT_TRUE(lit(230, 135));
    EXPECT_TRUE(PixelProbe::blank(150, 150));
    EXPECT_TRUE(PixelProbe::blank(260, 120));
    EXPECT_TRUE(PixelProbe::blank(90, 120));
}

TEST_F(EffectsPixelsTest, TrailDrawsTheRibbonItLeftBehind)
{
    auto model = KXModelController::shared()->createModel<KXModelObjectTrail>();
    set<KXAttributeFloat>(*model, "Length", 400.0f);
    set<KXAttributeFloat>(*model, "Speed", 0.0f);
    set<KXAttributeFloat>(*model, "Wave Height", 0.0f);
    set<KXAttributeFloat>(*model, "Start Width", 8.0f);
    set<KXAttributeFloat>(*model, "End Width", 4.0f);
    auto* trail = KXPObjectAssetTrail::create(model);
    trail->setPosition(sg::SGPoint(40.0f, 60.0f));
    layer->addChild(trail);
    trail->setWorldLayer(layer);
    trail->createPhysicsBody(nullptr, false);
    trail->update(1.0f / 60);
    draw();
    EXPECT_TRUE(PixelProbe::blank(140, 60)) << "nothing before it moves";
    for (int i = 1; i <= 10; ++i) {
        trail->setPosition(sg::SGPoint(40.0f + 20.0f * i, 60.0f));
        trail->update(1.0f / 60);
    }
    ASSERT_GT(trail->pointCount(), 10);
    draw();
    EXPECT_TRUE(lit(140, 60));
    EXPECT_TRUE(lit(230, 62));
    EXPECT_TRUE(PixelProbe::blank(140, 90));
    EXPECT_TRUE(PixelProbe::blank(280, 60)) << "ahead of the head";
}

// The reflection shader of these tests: the texture as drawn, times "u_shadeColor".
const char* const kTintShader =
    "varying vec4 v_fragmentColor;\nvarying vec2 v_texCoord;\nuniform sampler2D SG_Texture0;\n"
    "uniform vec4 u_shadeColor;\n"
    "void main() { gl_FragColor = v_fragmentColor * texture2D(SG_Texture0, v_texCoord) * u_shadeColor; }\n";

class MirrorTest : public EffectsPixelsTest {
protected:
    void SetUp() override
    {
        EffectsPixelsTest::SetUp();
        std::filesystem::create_directories(dir.file("shaders"));
        writeShader(kTintShader);
        // A white 20 x 20 block, world x 120..140, y 90..110: 5 to 25 points above the pond below.
        block = sg::SGSprite::createWithTexture(
            kxtest::makeTexture(20, 20, [](int, int) { return sg::sgColor4B{255, 255, 255, 255}; }));
        block->setPosition(sg::SGPoint(130.0f, 100.0f));
        layer->addChild(block);
    }
    void writeShader(const std::string& text)
    {
        std::FILE* file = std::fopen(dir.file("shaders/WaterReflection.fsh").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    // A pond at (160, 60) of 100 x 50 points (y 35..85), tinted red.
    KXPObjectAssetMirror* pond(const sg::SGPoint& scale = sg::SGPoint(1.0f, 0.5f))
    {
        auto model = KXModelController::shared()->createModel<KXModelObjectMirror>();
        set<KXAttributePoint>(*model, "Scale", scale);
        set<KXAttributeColor>(*model, "Color", sg::sgColor4F{255.0f, 0.0f, 0.0f, 255.0f});
        auto* mirror = KXPObjectAssetMirror::create(model);
        mirror->setPosition(sg::SGPoint(160.0f, 60.0f));
        layer->addChild(mirror);
        mirror->setWorldLayer(layer);
        return mirror;
    }
    // The scene's frame: drawn once, then once more into every mirror, then shown.
    void frame(const std::vector<KXPObject*>& mirrors, sg::SGNode* interface = nullptr)
    {
        KXPObjectAssetMirror::captureMirrors(mirrors, interface, [this] { layer->visit(); });
        draw();
    }

    sg::SGSprite* block = nullptr;
};

TEST_F(MirrorTest, ShowsTheObjectAboveItUpsideDownAndTinted)
{
    KXPObjectAssetMirror* mirror = pond();
    // An interface node over the captured strip stays out of the reflection.
    auto* interface = sg::SGSprite::createWithTexture(
        kxtest::makeTexture(20, 20, [](int, int) { return sg::sgColor4B{255, 255, 255, 255}; }));
    interface->setPosition(sg::SGPoint(190.0f, 100.0f));
    layer->addChild(interface, 10);
    mirror->setVisible(false);
    EXPECT_EQ(mirror->renderTexture(), nullptr) << "made by the first capture";
    frame({mirror}, interface);
    ASSERT_NE(mirror->renderTexture(), nullptr);
    EXPECT_TRUE(mirror->isVisible()) << "visible again after the capture, whatever it was before";
    EXPECT_TRUE(interface->isVisible());
    EXPECT_TRUE(mirror->isTinted());
    EXPECT_EQ(mirror->renderTexture()->getSprite()->getContentSize().width, 100.0f);
    EXPECT_EQ(mirror->renderTexture()->getSprite()->getContentSize().height, 50.0f);

    EXPECT_TRUE(PixelProbe::is(130, 100, 255, 255, 255)) << "the block itself";
    // World y 90..110 mirrored at the pond's top edge (85): y 60..80, red.
    EXPECT_TRUE(PixelProbe::is(130, 75, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::is(125, 62, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::blank(130, 50)) << "below the reflection";
    EXPECT_TRUE(PixelProbe::blank(130, 83)) << "the gap between block and water";
    EXPECT_TRUE(PixelProbe::blank(190, 70)) << "the interface is not reflected";
    EXPECT_TRUE(PixelProbe::blank(100, 70)) << "outside the pond";

    // The block moves up out of the strip the pond sees (y 85..135): the reflection follows.
    block->setPosition(sg::SGPoint(130.0f, 170.0f));
    frame({mirror}, interface);
    EXPECT_TRUE(PixelProbe::blank(130, 75));
}

// Without the shader file, or with one that is empty or does not build, the reflection shows
// untinted; a zero scale on either axis makes no texture and draws nothing; two mirrors draw the
// scene twice more (three times with the frame's own drawing).
TEST_F(MirrorTest, UntintedWithoutShaderAndNothingAtZeroScale)
{
    // An empty file, one that does not compile, none at all.
    for (const char* text : {"", "void main() { not a shader }\n", static_cast<const char*>(nullptr)}) {
        const std::string label = text ? text : "(no file)";
        if (text) {
            writeShader(text);
        } else {
            std::filesystem::remove(dir.file("shaders/WaterReflection.fsh"));
        }
        KXPObjectAssetMirror* mirror = pond();
        frame({mirror});
        ASSERT_NE(mirror->renderTexture(), nullptr) << label;
        EXPECT_FALSE(mirror->isTinted()) << label;
        EXPECT_TRUE(PixelProbe::is(130, 75, 255, 255, 255)) << label;
        mirror->removeFromParentAndCleanup(true);
    }

    int drawings = 0;
    for (const sg::SGPoint& scale : {sg::SGPoint(0.0f, 0.5f), sg::SGPoint(1.0f, 0.0f)}) {
        KXPObjectAssetMirror* mirror = pond(scale);
        KXPObjectAssetMirror::captureMirrors({mirror}, nullptr, [&drawings] { ++drawings; });
        EXPECT_FALSE(mirror->beginCapture());
        EXPECT_EQ(mirror->renderTexture(), nullptr);
        draw();
        EXPECT_TRUE(PixelProbe::blank(130, 75));
        mirror->removeFromParentAndCleanup(true);
    }
    EXPECT_EQ(drawings, 0) << "no capture, no second drawing";

    KXPObjectAssetMirror* first = pond();
    KXPObjectAssetMirror* second = pond();
    KXPObjectAssetMirror::captureMirrors({first, second}, nullptr, [&drawings] { ++drawings; });
    EXPECT_EQ(drawings, 2);
}

// World1 of the sample game with its gallery's "Pond" (its scale, colour and the data folder's
// reflection shader): a green square in the middle of the strip the pond looks at shows in the pond,
// tinted. The frame is the scene's drawing followed by the mirrors' captures.
class SampleWorldMirrorTest : public kxtest::DirectorFixture {
protected:
    void TearDown() override
    {
        // The game-field camera installs its camera-layer test for every object; the layer tests
        // after this one have none.
        KXPObject::setCameraLayerTest(nullptr);
        DirectorFixture::TearDown();
    }
};

TEST_F(SampleWorldMirrorTest, PondReflectsTheObjectAboveItTinted)
{
    if (setUpStopped()) {
        return;
    }
    KXPObjectAssetMirror::registerAssetClass();
    auto model = kxtest::named<KXModelObjectMirror>("Pond");
    ASSERT_NE(model, nullptr);
    sg::SGScene* built = KXPScreenScene::createScene("World1");
    ASSERT_NE(built, nullptr);
    runScene(built);
    auto* scene = static_cast<KXPScreenScene*>(built->getChildByTag(0));
    KXPObjectAsset* made = scene->createObject(model, -1, sg::SGPoint(0.0f, 0.0f), false);
    auto* pond = dynamic_cast<KXPObjectAssetMirror*>(made);
    ASSERT_NE(pond, nullptr);
    ASSERT_EQ(scene->mirrors().size(), 1u);
    const KXPObjectAssetMirror::CapturePlan plan = pond->capturePlan();
    ASSERT_TRUE(plan.enabled);
    // In the middle of the strip above the pond, so the reflection lands on the pond's centre.
    const sg::SGPoint at = pond->getPosition();
    sg::SGSprite* square = createColorSprite(sg::SGSize(30.0f, 30.0f), 0, 255, 0, 255);
    square->setPosition(sg::SGPoint(at.x, at.y + plan.height));
    scene->camera()->addChild(square, 50);
    const sg::SGPoint centre = scene->camera()->convertToWorldSpace(at);
    const int x = static_cast<int>(centre.x);
    const int y = static_cast<int>(centre.y);

    // The scene captures its mirrors in its own visit, then draws itself with the reflection.
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        built->visit();
    };
    frame();
    ASSERT_TRUE(pond->isTinted()) << "the sample's reflection shader builds";
    const PixelProbe::Rgba seen = PixelProbe::at(x, y);
    // Green x the pond's colour (170 / 255 green at alpha 220 / 255) over what lies below.
    EXPECT_GT(seen.g, 150) << seen.r << " " << seen.g << " " << seen.b;
    EXPECT_LT(seen.g, 230) << "tinted, not the square's own green";
    EXPECT_LT(seen.r, 80);

    square->setVisible(false);
    frame();
    // Without the square the pond reflects the sky: far from the tinted green in some channel.
    const PixelProbe::Rgba sky = PixelProbe::at(x, y);
    const int change = std::abs(sky.r - seen.r) + std::abs(sky.g - seen.g) + std::abs(sky.b - seen.b);
    EXPECT_GT(change, 60) << sky.r << " " << sky.g << " " << sky.b << " against " << seen.r << " " << seen.g << " "
                          << seen.b;
    // The world goes before the models it was built from.
    runScene(sg::SGScene::create());
}

class ParticlesTest : public EffectsPixelsTest {
protected:
    // A particles object of one textured emitter (and one without a texture, which is left out).
    std::shared_ptr<KXModelObjectParticles> particlesModel(float rate)
    {
        auto model = KXModelController::shared()->createModel<KXModelObjectParticles>();
        auto emitter = KXModelController::shared()->createModel<KXModelObjectParticlesEmitter>();
        auto* texture = dynamic_cast<KXAttributeSprite*>(emitter->attribute("Texture"));
        EXPECT_NE(texture, nullptr);
        if (texture) {
            // One sprite whose picture is a white file under the data folder's images.
            auto container = KXModelController::shared()->createModel<KXModelSpriteContainer>();
            auto sprite = KXModelController::shared()->createModel<KXModelSprite>();
            container->addChild(sprite, true);
            std::filesystem::create_directories(dir.file("images"));
            const std::vector<std::uint8_t> white(8 * 8 * 4, 255);
            EXPECT_TRUE(sg::SGPNGWriter::writeRGBA(dir.file("images/" + sprite->frameName() + ".png"), white.data(),
                                                   8, 8, false));
            texture->setSpriteContainer(container, true);
        }
        set<KXAttributeFloat>(*emitter, "Total Particles", 200.0f);
        set<KXAttributeFloat>(*emitter, "Emission Rate", rate);
        set<KXAttributeFloat>(*emitter, "Life", 10.0f);
        model->addChild(emitter, true);
        model->addChild(KXModelController::shared()->createModel<KXModelObjectParticlesEmitter>(), true);
        return model;
    }
};

TEST_F(ParticlesTest, EmittersOnTheWorldLayerEmitAtTheirRate)
{
    auto* particles = KXPObjectAssetParticles::create(particlesModel(30.0f));
    ASSERT_EQ(particles->emitters().size(), 1u) << "the emitter without a texture is left out";
    sg::SGParticleSystemQuad* emitter = particles->emitters()[0].system;
    EXPECT_EQ(emitter->getTotalParticles(), 200u);
    EXPECT_EQ(emitter->getParent(), particles) << "on the object without a world layer";

    // Inside a runtime object at z order 5 of the layer.
    auto* holder = new KXPObject(nullptr);
    layer->addChild(holder, 5);
    holder->release();
    holder->setWorldLayer(layer);
    holder->addChild(particles, 0);
    particles->setWorldLayer(layer);
    EXPECT_EQ(emitter->getParent(), layer);
    particles->setPosition(sg::SGPoint(100.0f, 80.0f));
    for (int i = 0; i < 60; ++i) {
        particles->update(1.0f / 60);
    }
    EXPECT_EQ(emitter->getZOrder(), 4) << "one below the world z order for an object at z order 0";
    EXPECT_NEAR(static_cast<int>(emitter->getParticleCount()), 30, 1);
    // The emitter model's position, taken from the object's space onto the layer.
    const sg::SGPoint expected = particles->convertToWorldSpace(particles->emitters()[0].model->position(0, 0.0f));
    EXPECT_FLOAT_EQ(emitter->getPositionX(), expected.x);
    EXPECT_FLOAT_EQ(emitter->getPositionY(), expected.y);
    draw();
    EXPECT_TRUE(PixelProbe::blank(10, 230));

    // Hidden: no new particles, the old ones live on; shown: the rate again.
    particles->setVisible(false);
    EXPECT_EQ(emitter->getEmissionRate(), 0.0f);
    const unsigned before = emitter->getParticleCount();
    emitter->update(1.0f);
    EXPECT_EQ(emitter->getParticleCount(), before);
    particles->setVisible(true);
    EXPECT_EQ(emitter->getEmissionRate(), 30.0f);

    // At z order 3 the emitters take the world z order itself.
    holder->reorderChild(particles, 3);
    particles->setWorldLayer(layer);
    particles->update(1.0f / 60);
    EXPECT_EQ(emitter->getZOrder(), 5);
}

TEST_F(ParticlesTest, OpacityAndInterfaceScale)
{
    auto* particles = KXPObjectAssetParticles::create(particlesModel(10.0f));
    ASSERT_EQ(particles->emitters().size(), 1u);
    sg::SGParticleSystemQuad* emitter = particles->emitters()[0].system;
    const sg::sgColor4F start = emitter->getStartColor();
    particles->setOpacityFactor(0.5f);
    EXPECT_FLOAT_EQ(emitter->getStartColor().r, start.r * 0.5f);
    EXPECT_FLOAT_EQ(emitter->getStartColor().a, start.a * 0.5f);
    EXPECT_TRUE(particles->isInView());

    // Inside scaled interface nodes the object undoes most of the scale.
    layer->addChild(particles);
    const struct {
        float sx, sy, ex, ey;
    } cases[] = {{3.0f, 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, {0.5f, -0.5f, 1.5f, -1.5f}, {0.0f, 2.0f, 2.0f, 2.0f}};
    for (const auto& c : cases) {
        layer->setScaleX(c.sx);
        layer->setScaleY(c.sy);
        particles->update(1.0f / 60);
        EXPECT_FLOAT_EQ(particles->getScaleX(), c.ex);
        EXPECT_FLOAT_EQ(particles->getScaleY(), c.ey);
    }
}

} // namespace
