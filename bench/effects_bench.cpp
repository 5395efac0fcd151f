// The visual effects of the sample game's "Gallery" (a lamp casting shadows, sparks, a flag, a trail
// and a pond mirror) in a headless 1136 x 640 GL context.
// - BM_EffectsWorldFrame: one frame of the sample world "World1" with every effect made on its field:
//   the scene's frame step, its drawing and the mirror's second drawing of the scene. Reports
//   "draw_calls" per frame and each effect's own draw calls next to the vertices it draws; fails
//   when an effect's draw calls grow with its vertices (a GL call per vertex).
// - BM_EffectsOverhead: the five effects on a plain layer (updated, drawn, the pond capturing the
//   layer) next to a raw baseline in the same loop: the same vertex arrays, textures and offscreen
//   pass drawn with bare GL calls (one draw per effect and pass, no nodes). "ratio" is the effects'
//   time over the raw time.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/objects/KXModelObject.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/gl/BuiltinShaderKey.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadDrawMerger.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/gl/shaders/BuiltinShaderSources.h"
#include "engine/math/MatrixStack.h"
#include "engine/nodes/SGScene.h"
#include "engine/particles/SGParticleSystemQuad.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGGLContext.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureCache.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPObjectAssetFlag.h"
#include "player/objects/KXPObjectAssetLight.h"
#include "player/objects/KXPObjectAssetMirror.h"
#include "player/objects/KXPObjectAssetParticles.h"
#include "player/objects/KXPObjectAssetTrail.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPScreenScene.h"
#include "tools/sample_game/lib/SampleGame.h"

namespace {

// Measures five visual effects both inside a full game scene and on a bare layer set against
// hand-written GL. SampleData fills the model store and has to exist before EffectsWorld or
// EffectsLayer, which look their effects up in it, warm them up and then step and draw them one
// frame at a time. RawEffects copies its geometry from a warmed-up EffectsLayer once and replays
// it unchanged. Draw calls are counted through the global sg::drawCallCounter, which is reset
// before a measured stretch and read after the merged quads are flushed; the raw side keeps its
// own count.
constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr float kStep = 1.0f / 60.0f;
// Half a second at kStep, so that the particles and the trail have something to draw before
// anything is measured.
constexpr int kWarmUpFrames = 30;
// Most draw calls one effect may make in a frame, whatever its vertex count.
constexpr unsigned long kMaxCallsPerEffect = 4;

// The order is a contract: the code below takes index 0 as the lamp, 1 as the particles, 2 as the
// flag, 3 as the trail and 4 as the pond, and casts without checking. The labels in
// BM_EffectsWorldFrame follow the same order.
const char* const kEffectNames[] = {"Lamp", "Sparks", "Flag", "Trail", "Pond"};

// Makes the GL context and the director's view on the first call and returns at once on later
// ones. The design size equals the frame size, so one point is one pixel, which the raw baseline
// relies on when it sets its viewport in pixels.
void ensureDirector()
{
    static std::unique_ptr<sg::SGGLContext> context;
    if (context) {
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    context = sg::SGGLContext::create(kWidth, kHeight, true);
    auto* view = new sg::SGEGLView();
    view->setFrameSize(kWidth, kHeight);
    view->setDesignResolutionSize(kWidth, kHeight, sg::kScreenFitStretch);
    sg::SGDirector::sharedDirector()->setOpenGLView(view);
    sg::SGDirector::sharedDirector()->setProjection(sg::SGDirector::kProjection2D);
}

// The sample game built into the store, its files written to a folder of its own that the store
// reads; removed again at the end.
class SampleData {
public:
    SampleData()
    {
        kxsample::SampleGame::build();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kx-effects-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_folder = made ? made : "/tmp";
        kxsample::SampleGame::writeResources(m_folder);
        KXModelController::shared()->setDataDirectory(m_folder);
        KXPScreenScene::registerAssetClasses();
    }
    ~SampleData()
    {
        // The pool is popped while the models are still in the store, since autoreleased nodes may
        // refer to them. The benchmarks declare SampleData first, so their world or layer is
        // already gone when this runs.
        sg::SGPoolManager::sharedPoolManager()->pop();
        KXModelController::shared()->clear();
        // The next SampleData uses a folder with another name, so neither the directory setting
        // nor cached file entries may carry over from this one.
        KXModelController::shared()->setDataDirectory("data");
        sg::SGFileUtils::sharedFileUtils()->purgeCachedEntries();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    // The gallery's placeholder of that name.
    static std::shared_ptr<KXModelObject> effect(const std::string& name)
    {
        // Searches the direct children of the sections named Gallery. The first child with the
        // name decides the result: if it is not a KXModelObject the cast gives null, the same
        // answer as for a name that is not found.
        for (const auto& section : KXModelController::shared()->getModels<KXModelLevelSection>()) {
            if (section->name() != "Gallery") {
                continue;
            }
            for (const auto& child : section->children()) {
                if (child && child->name() == name) {
                    return std::dynamic_pointer_cast<KXModelObject>(child);
                }
            }
        }
        return nullptr;
    }

private:
    std::string m_folder;
};

// The vertices an effect draws this frame (the mirror: the four corners of its reflection).
int effectVertices(KXPObjectAsset* effect)
{
    if (dynamic_cast<KXPObjectAssetFlag*>(effect) != nullptr) {
        return KXPObjectAssetFlag::kVertices;
    }
    if (auto* trail = dynamic_cast<KXPObjectAssetTrail*>(effect)) {
        // The strip is rebuilt from the trail's present points before it is measured. It holds two
        // floats a vertex, so 24 floats count as 12 vertices.
        trail->buildStrip();
        return static_cast<int>(trail->stripVertices().size() / 2);
    }
    if (auto* light = dynamic_cast<KXPObjectAssetLight*>(effect)) {
        return light->fanCount() + 1;
    }
    if (auto* particles = dynamic_cast<KXPObjectAssetParticles*>(effect)) {
        int vertices = 0;
        for (const auto& emitter : particles->emitters()) {
            // A live particle is one quad: 50 particles give 200 vertices.
            vertices += 4 * static_cast<int>(emitter.system->getParticleCount());
        }
        return vertices;
    }
    return 4;
}

// The draw calls of the effect drawn alone (the particles' emitters live on the world layer).
unsigned long effectCalls(KXPObjectAsset* effect)
{
    // Resets the global counter, so a frame's own total must have been saved beforehand, as
    // EffectsWorld::frame does in m_drawCalls. Quads may still be waiting in the merger after the
    // visits; without the flush below they would be missing from the count.
    sg::drawCallCounter = 0;
    if (auto* particles = dynamic_cast<KXPObjectAssetParticles*>(effect)) {
        for (const auto& emitter : particles->emitters()) {
            emitter.system->visit();
        }
    }
    effect->visit();
    sg::flushMergedQuads();
    return sg::drawCallCounter;
}

// Moves the trail's head on a circle so that it keeps laying points.
void steerTrail(KXPObjectAsset* trail, const sg::SGPoint& centre, int frame)
{
    // The path is 80 points wide and 40 high to either side of the centre. Frame 30 gives an angle
    // of 1.5, about 6 points right of the centre and 40 above it; a full turn takes about 126
    // frames.
    const float angle = static_cast<float>(frame) * 0.05f;
    trail->setPosition(sg::SGPoint(centre.x + 80.0f * std::cos(angle), centre.y + 40.0f * std::sin(angle)));
}

// World1's game scene with the gallery's effects made on its field; the camera does not scroll.
class EffectsWorld {
public:
    EffectsWorld()
    {
        ensureDirector();
        m_built = KXPScreenScene::createScene("World1");
        // This reference keeps the whole scene tree alive until the destructor releases it.
        // m_scene and the effects are borrowed pointers into that tree and must not be used
        // afterwards.
        m_built->retain();
        m_scene = static_cast<KXPScreenScene*>(m_built->getChildByTag(0));
        KXPGameplaySettings* gameplay = KXPGameplaySettings::shared();
        // The limits and the increase go to zero along with the current speed, so that the frame
        // step is left with no speed to work up to.
        gameplay->setGameSpeedMin(0.0f);
        gameplay->setGameSpeedMax(0.0f);
        gameplay->setGameSpeedIncrease(0.0f);
        gameplay->setCurrentGameSpeed(0.0f);
        for (const char* name : kEffectNames) {
            std::shared_ptr<KXModelObject> model = SampleData::effect(name);
            KXPObjectAsset* object = model ? m_scene->createObject(model, -1, sg::SGPoint(0.0f, 0.0f), false) : nullptr;
            // A failed effect is stored as null instead of being left out, because dropping it
            // would shift the later ones to wrong indices. complete() reports it afterwards.
            m_effects.push_back(object);
        }
        // Taken before the warm-up, since steering moves the trail away from its starting place
        // and the path needs a fixed centre.
        m_trailCentre = m_effects[3] ? m_effects[3]->getPosition() : sg::SGPoint();
        for (int i = 0; i < kWarmUpFrames; ++i) {
            frame();
        }
    }
    ~EffectsWorld() { m_built->release(); }
    bool complete() const
    {
        for (KXPObjectAsset* effect : m_effects) {
            if (!effect) {
                return false;
            }
        }
        return true;
    }
    void frame()
    {
        ++m_frame;
        if (m_effects[3]) {
            // The head moves before the update, so that the step sees the new position.
            steerTrail(m_effects[3], m_trailCentre, m_frame);
        }
        m_scene->update(kStep);
        // Reset after the update, so that the count covers the drawing alone.
        sg::drawCallCounter = 0;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        sg::matrixStackPush();
        // The scene captures its mirrors in its own visit.
        m_built->visit();
        // Quads still held by the merger have to be drawn before the counter is read, or they
        // would fall into the next frame and go uncounted here.
        sg::flushMergedQuads();
        sg::matrixStackPop();
        m_drawCalls = sg::drawCallCounter;
        // Waits for the GPU, so that an iteration's time includes the rendering and not just the
        // issuing of commands.
        glFinish();
    }
    unsigned long drawCalls() const { return m_drawCalls; }
    const std::vector<KXPObjectAsset*>& effects() const { return m_effects; }

private:
    sg::SGScene* m_built = nullptr;
    KXPScreenScene* m_scene = nullptr;
    std::vector<KXPObjectAsset*> m_effects;
    sg::SGPoint m_trailCentre;
    int m_frame = 0;
    unsigned long m_drawCalls = 0;
};

void BM_EffectsWorldFrame(benchmark::State& state)
{
    // Declared before the world so that it is destroyed after it: the scene goes while the models
    // and files it was built from still exist.
    SampleData data;
    EffectsWorld world;
    if (!world.complete()) {
        state.SkipWithError("the gallery's effects could not be made");
        return;
    }
    for (auto _ : state) {
        world.frame();
    }
    // This is the count of the last frame, read from the saved value, so the resets in effectCalls
    // below do not disturb it.
    state.counters["draw_calls"] = static_cast<double>(world.drawCalls());
    const char* const labels[] = {"lamp", "sparks", "flag", "trail", "pond"};
    for (std::size_t i = 0; i < world.effects().size(); ++i) {
        KXPObjectAsset* effect = world.effects()[i];
        const int vertices = effectVertices(effect);
        const unsigned long calls = effectCalls(effect);
        state.counters[std::string(labels[i]) + "_calls"] = static_cast<double>(calls);
        state.counters[std::string(labels[i]) + "_vertices"] = vertices;
        // An effect with 200 vertices passes with 4 calls and fails with 5. Effects of up to 8
        // vertices are exempt from the comparison with vertices, as a single quad could fairly use
        // 4 calls for its 4 corners.
        if (calls > kMaxCallsPerEffect || (vertices > 8 && calls >= static_cast<unsigned long>(vertices))) {
            state.SkipWithError((std::string(labels[i]) + " draws per vertex").c_str());
        }
    }
}
BENCHMARK(BM_EffectsWorldFrame)->Unit(benchmark::kMicrosecond);

// A static box that casts shadows in the lamp's world.
class ShadowBox : public KXPObjectAsset {
public:
    ShadowBox(b2World* world, const b2Vec2& centre)
        : KXPObjectAsset(nullptr)
    {
        b2BodyDef definition;
        definition.position = centre;
        b2Body* body = world->CreateBody(&definition);
        b2PolygonShape shape;
        // Box2D takes half extents, so the box is 1 x 1 in world units.
        shape.SetAsBox(0.5f, 0.5f);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        // The user data leads from a fixture found in the world back to this object, and so to
        // castsShadow. The shape and definitions may be locals because Box2D copies what it needs
        // when it creates the fixture.
        fixture.userData.pointer = reinterpret_cast<uintptr_t>(this);
        body->CreateFixture(&fixture);
        setBody(body);
    }
    bool castsShadow() override { return true; }
};

// The five effects of the gallery on a plain layer; the lamp has three shadow-casting boxes and the
// pond sits below the flag, so its capture sees it.
class EffectsLayer {
public:
    EffectsLayer()
        : m_world(b2Vec2(0.0f, 0.0f))
    {
        ensureDirector();
        // Created with new, so this object owns the reference and drops it in the destructor.
        m_layer = new sg::SGNode();
        for (const char* name : kEffectNames) {
            KXPObjectAsset* object = KXPObjectAsset::createAsset(SampleData::effect(name));
            if (object) {
                m_layer->addChild(object);
                object->setWorldLayer(m_layer);
            }
            // Null is stored too, which keeps the indices in step with kEffectNames.
            m_effects.push_back(object);
        }
        if (KXPObjectAsset* pond = m_effects[4]) {
            pond->setPosition(sg::SGPoint(760.0f, 300.0f));
        }
        if (KXPObjectAsset* lamp = m_effects[0]) {
            lamp->createPhysicsBody(&m_world, false);
            for (int i = 0; i < 3; ++i) {
                // The boxes stand at (22, 17), (25, 19) and (28, 17) in physics units, staggered
                // so that they do not form one straight row.
                m_boxes.push_back(new ShadowBox(&m_world, b2Vec2(22.0f + 3.0f * i, 17.0f + 2.0f * (i % 2))));
            }
        }
        m_trailCentre = m_effects[3] ? m_effects[3]->getPosition() : sg::SGPoint();
        for (int i = 0; i < kWarmUpFrames; ++i) {
            frame();
        }
    }
    ~EffectsLayer()
    {
        // The boxes never joined the layer, so their references are dropped by hand. Their bodies
        // belong to m_world, a member that is destroyed after this destructor's body has run.
        for (ShadowBox* box : m_boxes) {
            box->release();
        }
        m_layer->removeAllChildrenWithCleanup(true);
        m_layer->release();
    }
    bool complete() const
    {
        for (KXPObjectAsset* effect : m_effects) {
            if (!effect) {
                return false;
            }
        }
        // The loop has ruled out null, so the cast can be used. The warm-up frames have already
        // asked for captures; without a texture the mirror's pass would be absent and the two
        // sides would not be doing the same work.
        return static_cast<KXPObjectAssetMirror*>(m_effects[4])->renderTexture() != nullptr;
    }
    void frame()
    {
        ++m_frame;
        steerTrail(m_effects[3], m_trailCentre, m_frame);
        for (KXPObjectAsset* effect : m_effects) {
            effect->update(kStep);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        sg::SGNode* layer = m_layer;
        layer->visit();
        // The callback visits the same layer again for the pond's capture. This second pass is
        // what RawEffects::frame matches by calling drawEffects once more into its framebuffer.
        KXPObjectAssetMirror::captureMirrors({m_effects[4]}, nullptr, [layer] { layer->visit(); });
        sg::flushMergedQuads();
        glFinish();
    }
    const std::vector<KXPObjectAsset*>& effects() const { return m_effects; }

private:
    b2World m_world;
    sg::SGNode* m_layer = nullptr;
    std::vector<KXPObjectAsset*> m_effects;
    std::vector<ShadowBox*> m_boxes;
    sg::SGPoint m_trailCentre;
    int m_frame = 0;
};

// One strip, fan or quad list in layer coordinates with its texture and draw mode.
struct RawDraw {
    GLenum mode = GL_TRIANGLE_STRIP;
    std::vector<float> vertices;
    std::vector<float> texCoords;
    // When empty, the vertices are drawn in order with glDrawArrays. Indices of 16 bits reach
    // 65,536 vertices, that is 16,384 quads in one draw.
    std::vector<GLushort> indices;
    GLuint texture = 0;
    float alpha = 1.0f;
};

// The same geometry, textures and passes with bare GL: the effects' arrays are taken once (the
// particles as 16-point quads at the emitters), then every frame each effect is one draw from
// client memory, drawn again into a framebuffer of the pond's size and the pond's texture drawn
// upside down through the reflection shader.
class RawEffects {
public:
    // Needs a layer whose complete() is true, since the effects are cast by index and used without
    // null checks. The layer is read here and not kept, so its later frames do not change the raw
    // geometry.
    explicit RawEffects(const EffectsLayer& layer)
    {
        const std::vector<KXPObjectAsset*>& effects = layer.effects();
        auto* light = static_cast<KXPObjectAssetLight*>(effects[0]);
        auto* particles = static_cast<KXPObjectAssetParticles*>(effects[1]);
        auto* flag = static_cast<KXPObjectAssetFlag*>(effects[2]);
        auto* trail = static_cast<KXPObjectAssetTrail*>(effects[3]);
        auto* pond = static_cast<KXPObjectAssetMirror*>(effects[4]);

        const std::string lightMap = KXModelController::shared()->dataPath() + "/fx/lightMap.png";
        sg::SGTexture2D* lightTexture = sg::SGTextureCache::sharedTextureCache()->addImage(lightMap.c_str());
        RawDraw fan;
        fan.mode = GL_TRIANGLE_FAN;
        fan.texture = lightTexture ? lightTexture->getName() : 0;
        // Fills the fan before it is read. Its points run from 0 to fanCount() inclusive, one more
        // than fanCount() itself, which is why the loop uses <= and effectVertices adds 1.
        light->prepareFan();
        for (int i = 0; i <= light->fanCount(); ++i) {
            // Fan points are relative to the lamp, and the raw draws have no node transform, so
            // the position is added here.
            fan.vertices.push_back(light->fanPoint(i).x + light->getPositionX());
            fan.vertices.push_back(light->fanPoint(i).y + light->getPositionY());
            fan.texCoords.push_back(light->fanTexCoords()[2 * i]);
            fan.texCoords.push_back(light->fanTexCoords()[2 * i + 1]);
        }
        m_draws.push_back(fan);

        RawDraw sparks;
        sparks.mode = GL_TRIANGLES;
        for (const auto& emitter : particles->emitters()) {
            // The quads of all emitters share one list and one draw, so the texture of the last
            // emitter serves for the whole list.
            sparks.texture = emitter.system->getTexture() ? emitter.system->getTexture()->getName() : 0;
            const int count = static_cast<int>(emitter.system->getParticleCount());
            const sg::SGPoint at = emitter.system->getPosition();
            for (int i = 0; i < count; ++i) {
                // Spreads the quads in a fixed pattern, from -30 to 29 across and 0 to 89 up from
                // the emitter. Particle 3 lands at 111 % 60 - 30 = 21 and 159 % 90 = 69.
                const float x = at.x + static_cast<float>((i * 37) % 60) - 30.0f;
                const float y = at.y + static_cast<float>((i * 53) % 90);
                // Must be read before the corners are added. For the second particle 8 floats are
                // stored, so first is 4 and the two triangles are 4, 5, 6 and 7, 6, 5.
                const auto first = static_cast<GLushort>(sparks.vertices.size() / 2);
                sparks.vertices.insert(sparks.vertices.end(), {x - 8, y - 8, x + 8, y - 8, x - 8, y + 8, x + 8, y + 8});
                sparks.texCoords.insert(sparks.texCoords.end(), {0, 1, 1, 1, 0, 0, 1, 0});
                sparks.indices.insert(sparks.indices.end(), {first, static_cast<GLushort>(first + 1),
                                                             static_cast<GLushort>(first + 2),
                                                             static_cast<GLushort>(first + 3),
                                                             static_cast<GLushort>(first + 2),
                                                             static_cast<GLushort>(first + 1)});
            }
        }
        m_draws.push_back(sparks);

        RawDraw strip;
        flag->buildStrip();
        strip.texture = flag->texture() ? flag->texture()->getName() : 0;
        for (int i = 0; i < KXPObjectAssetFlag::kVertices; ++i) {
            strip.vertices.push_back(flag->stripVertices()[2 * i] + flag->getPositionX());
            strip.vertices.push_back(flag->stripVertices()[2 * i + 1] + flag->getPositionY());
        }
        strip.texCoords.assign(flag->stripTexCoords().begin(), flag->stripTexCoords().end());
        m_draws.push_back(strip);

        RawDraw ribbon;
        trail->buildStrip();
        ribbon.texture = trail->texture() ? trail->texture()->getName() : 0;
        // Taken without adding the trail's position, unlike the flag's strip above: these points
        // count as layer coordinates already.
        ribbon.vertices = trail->stripVertices();
        ribbon.texCoords = trail->stripTexCoords();
        m_draws.push_back(ribbon);

        // Borrowed from the shared cache and so never released here, whereas m_reflection is
        // created with new and released in the destructor.
        m_program = sg::SGShaderCache::sharedShaderCache()->programForKey(sg::BuiltinShaderKey::PositionTextureUColor);
        m_colorLocation = m_program ? m_program->getUniformLocation("u_color") : -1;

        // The pond's pass: a framebuffer of its texture's size and the reflection program.
        const KXPObjectAssetMirror::CapturePlan plan = pond->capturePlan();
        m_plan = plan;
        m_pondAt = pond->getPosition();
        glGenTextures(1, &m_target);
        sg::bindTexture2D(m_target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, plan.width, plan.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has no mipmaps, so the default minifying filter would leave it incomplete.
        // OpenGL ES 2.0 also asks for clamping when the sides are not powers of two, which the
        // plan's size need not be.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &m_framebuffer);
        GLint previous = 0;
        // The window's framebuffer need not be number 0 on every platform, so the current binding
        // is remembered, restored after the setup and used again in frame().
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_target, 0);
        m_framebufferComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        m_previousFramebuffer = previous;

        std::size_t size = 0;
        const std::string shaderPath = KXModelController::shared()->dataPath() + KXPObjectAssetMirror::kShaderFile;
        // The caller owns the returned array and frees it below. A failed read gives an empty
        // source, which leaves m_reflectionBuilt false and makes usable() refuse the baseline.
        unsigned char* bytes = sg::SGFileUtils::sharedFileUtils()->getFileData(shaderPath.c_str(), "r", &size);
        const std::string source = bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
        delete[] bytes;
        m_reflection = new sg::SGGLProgram();
        const char* vertex = sg::shaders::kPositionTextureColorVert;
        if (!source.empty() && m_reflection->initWithShaderSources(vertex, source.c_str())) {
            // Attribute locations take effect at link time, so they have to be bound before
            // link().
            m_reflection->addAttribute(sg::kAttributeNamePosition, sg::kVertexAttribPosition);
            m_reflection->addAttribute(sg::kAttributeNameColor, sg::kVertexAttribColor);
            m_reflection->addAttribute(sg::kAttributeNameTexCoord, sg::kVertexAttribTexCoords);
            if (m_reflection->link()) {
                m_reflectionBuilt = true;
                m_reflection->updateUniforms();
                // Set once, because a linked program keeps its uniform values between draws.
                m_reflection->setUniform4f(m_reflection->getUniformLocation("u_shadeColor"), 0.47f, 0.67f, 1.0f, 0.86f);
            }
        }
    }
    ~RawEffects()
    {
        glDeleteFramebuffers(1, &m_framebuffer);
        sg::deleteTexture(m_target);
        m_reflection->release();
    }
    bool usable() const { return m_program != nullptr && m_framebufferComplete && m_reflectionBuilt; }

    void frame()
    {
        // With no empty draw, a frame makes 9 calls: four effects on the window, the same four
        // into the framebuffer, and the reflected quad.
        m_drawCalls = 0;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawEffects();

        // The pond's pass, then its texture upside down at the pond.
        sg::matrixStackSelect(sg::MatrixModeModelview);
        sg::matrixStackPush();
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, m_plan.width, m_plan.height);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Moves layer coordinates so that the part the pond captures falls into the texture. The
        // push and pop around it keep the shift out of the window's drawing.
        sg::matrixStackTranslate(m_plan.shift.x, m_plan.shift.y, 0.0f);
        drawEffects();
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFramebuffer));
        // The window's viewport is written back as constants, which holds because ensureDirector
        // made the window this size.
        glViewport(0, 0, kWidth, kHeight);
        sg::matrixStackPop();

        const float hx = m_plan.width / 2.0f;
        const float hy = m_plan.height / 2.0f;
        const float x = m_pondAt.x;
        const float y = m_pondAt.y;
        // The corners run top left, top right, bottom left, bottom right, while v goes from 0 at
        // the top to 1 at the bottom. Row 0 of a framebuffer texture is its lowest, so the picture
        // appears flipped. A 200 x 100 plan at (760, 300) covers x 660 to 860 and y 250 to 350.
        const float quad[] = {x - hx, y + hy, x + hx, y + hy, x - hx, y - hy, x + hx, y - hy};
        const float uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
        m_reflection->use();
        m_reflection->setUniformsForBuiltins();
        sg::bindTexture2D(m_target);
        sg::enableVertexAttribs(sg::kVertexAttribFlagPosition | sg::kVertexAttribFlagTexCoords);
        // No colour array is enabled, so the shader reads this constant white for each vertex.
        glVertexAttrib4f(sg::kVertexAttribColor, 1.0f, 1.0f, 1.0f, 1.0f);
        // The arrays are read from client memory, which works because drawEffects has left no
        // array buffer bound. They must stay alive until the draw call below.
        glVertexAttribPointer(sg::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glVertexAttribPointer(sg::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0, uv);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++m_drawCalls;
        glFinish();
    }
    unsigned long drawCalls() const { return m_drawCalls; }

private:
    // Runs twice a frame with different matrices. The caller sets the modelview matrix first, and
    // setUniformsForBuiltins then passes it to the program.
    void drawEffects()
    {
        m_program->use();
        m_program->setUniformsForBuiltins();
        sg::enableVertexAttribs(sg::kVertexAttribFlagPosition | sg::kVertexAttribFlagTexCoords);
        // With a buffer bound, GL would take the pointers below as offsets into it instead of
        // addresses in client memory.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (const RawDraw& draw : m_draws) {
            if (draw.vertices.empty()) {
                continue;
            }
            sg::bindTexture2D(draw.texture);
            // Alpha goes into all four components, which suits premultiplied colours: fading
            // scales the colour as well as the opacity.
            m_program->setUniform4f(m_colorLocation, draw.alpha, draw.alpha, draw.alpha, draw.alpha);
            glVertexAttribPointer(sg::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, draw.vertices.data());
            glVertexAttribPointer(sg::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0, draw.texCoords.data());
            if (draw.indices.empty()) {
                glDrawArrays(draw.mode, 0, static_cast<GLsizei>(draw.vertices.size() / 2));
            } else {
                glDrawElements(draw.mode, static_cast<GLsizei>(draw.indices.size()), GL_UNSIGNED_SHORT,
                               draw.indices.data());
            }
            ++m_drawCalls;
        }
    }

    std::vector<RawDraw> m_draws;
    sg::SGGLProgram* m_program = nullptr;
    int m_colorLocation = -1;
    sg::SGGLProgram* m_reflection = nullptr;
    KXPObjectAssetMirror::CapturePlan m_plan;
    sg::SGPoint m_pondAt;
    GLuint m_target = 0;
    GLuint m_framebuffer = 0;
    GLint m_previousFramebuffer = 0;
    bool m_framebufferComplete = false;
    bool m_reflectionBuilt = false;
    unsigned long m_drawCalls = 0;
};

// Both, one frame each per iteration; "ratio" is the effects' time over the raw time.
void BM_EffectsOverhead(benchmark::State& state)
{
    // Destruction runs in reverse: the raw GL objects, then the layer, then the store and files
    // that both were built from.
    SampleData data;
    EffectsLayer layer;
    if (!layer.complete()) {
        state.SkipWithError("the gallery's effects could not be made");
        return;
    }
    RawEffects raw(layer);
    if (!raw.usable()) {
        state.SkipWithError("no raw framebuffer, program or reflection shader");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration rawTime{};
    Clock::duration effectsTime{};
    unsigned long drawCalls = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        // Both frames end with glFinish, so the GPU work of one is not charged to the other. The
        // benchmark's own time covers the two together; the split comes from these clock readings.
        raw.frame();
        const Clock::time_point t1 = Clock::now();
        sg::drawCallCounter = 0;
        layer.frame();
        drawCalls = sg::drawCallCounter;
        const Clock::time_point t2 = Clock::now();
        rawTime += t1 - t0;
        effectsTime += t2 - t1;
    }
    const double rawSeconds = std::chrono::duration<double>(rawTime).count();
    const double effectsSeconds = std::chrono::duration<double>(effectsTime).count();
    const double frames = static_cast<double>(state.iterations());
    // Totals are compared, not single frames: 0.3 s of effects over 0.2 s of raw drawing gives
    // 1.5, and 0.2 s over 1,000 iterations is reported as 200 microseconds.
    state.counters["ratio"] = rawSeconds > 0.0 ? effectsSeconds / rawSeconds : 0.0;
    state.counters["raw_us"] = rawSeconds * 1e6 / frames;
    state.counters["effects_us"] = effectsSeconds * 1e6 / frames;
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["raw_draw_calls"] = static_cast<double>(raw.drawCalls());
}
BENCHMARK(BM_EffectsOverhead)->Unit(benchmark::kMicrosecond);

} // namespace
