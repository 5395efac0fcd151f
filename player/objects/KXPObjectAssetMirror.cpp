/*
 * Renders the scene next to a mirror into a texture and shows it flipped in the mirror's place.
 * captureMirrors goes through the mirrors before they are shown: beginCapture hides the mirror,
 * redirects drawing and sets the view from a CapturePlan, the caller's function draws the scene,
 * and endCapture restores everything. visit then draws the finished texture. A shared set of
 * living mirrors guards against stale pointers, and one shared hook reports each mirror that is
 * destroyed.
 */
#include "player/objects/KXPObjectAssetMirror.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>

#include "description/models/objects/KXModelObjectMirror.h"
#include "description/store/KXModelController.h"
#include "engine/director/SGDirector.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/shaders/BuiltinShaderSources.h"
#include "engine/math/MatrixStack.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/sprites/SGRenderTexture.h"
#include "engine/sprites/SGSprite.h"
#include "player/objects/KXPEffectPosition.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The scale the capture works with: the model's, brought within what the texture can hold.
float boundedScale(float scale)
{
    // planFor calls this after textureSide has turned away zero, negative and NaN scales. The
    // lower bound of 0.01 matches the smallest texture side of one point.
    return std::min(std::max(scale, 0.01f), static_cast<float>(KXModelObjectMirror::kMaximumScale));
}

// Every mirror alive: a list handed to captureMirrors may still hold one that is gone.
std::unordered_set<const KXPObject*>& liveMirrors()
{
    // Made on first use, so it is ready whenever the first mirror is built. The pointers serve as
    // keys and are never followed through this set.
    static std::unordered_set<const KXPObject*> mirrors;
    return mirrors;
}

// Told of every mirror that goes (the game scene drops it from its list); may be empty.
std::function<void(KXPObject*)>& goneHookStorage()
{
    static std::function<void(KXPObject*)> hook;
    return hook;
}

} // namespace

KXPObjectAssetMirror::KXPObjectAssetMirror(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setCollisionKind(kNoCollision);
    setLinearMovement(true);
    setType(KXPObjectTypeMirror);
    liveMirrors().insert(this);
}

KXPObjectAssetMirror::~KXPObjectAssetMirror()
{
    // Taken out of the set before the hook runs, so a capture no longer accepts this pointer. The
    // hook may use the pointer during the call but must not keep it.
    liveMirrors().erase(this);
    if (goneHookStorage()) {
        goneHookStorage()(this);
    }
    if (m_renderTexture) {
        m_renderTexture->release();
        m_renderTexture = nullptr;
    }
}

void KXPObjectAssetMirror::setGoneHook(std::function<void(KXPObject*)> hook)
{
    // One hook serves all mirrors; setting another replaces it, and an empty one turns the report
    // off.
    goneHookStorage() = std::move(hook);
}

bool KXPObjectAssetMirror::hasGoneHook()
{
    return static_cast<bool>(goneHookStorage());
}

const std::function<void(KXPObject*)>& KXPObjectAssetMirror::goneHook()
{
    return goneHookStorage();
}

KXPObjectAssetMirror* KXPObjectAssetMirror::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* object = new KXPObjectAssetMirror(model);
    object->autorelease();
    return object;
}

void KXPObjectAssetMirror::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectMirror::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

const KXModelObjectMirror* KXPObjectAssetMirror::mirror() const
{
    return dynamic_cast<const KXModelObjectMirror*>(m_model.get());
}

sg::SGPoint KXPObjectAssetMirror::modelScale() const
{
    return m_model ? m_model->scale(0, 0.0f) : sg::SGPoint(0.0f, 0.0f);
}

int KXPObjectAssetMirror::textureSide(float scale)
{
    // A loaded "Scale" is not bounded by the model: zero, negative, NaN and huge values end here.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        return 0;
    }
    // In single precision, as the model keeps it: 40.96 gives 4096.
    const double points = static_cast<double>(std::trunc(scale * 100.0f));
    // The bounds are applied before the conversion, because a huge value would not fit an int. A
    // scale of 2.5 gives 250, and 0.001 is raised to 1.
    return static_cast<int>(std::min(std::max(points, 1.0), static_cast<double>(kMaxTextureSide)));
}

// Plans a view of the area just above the mirror, as large as the mirror itself and turned with
// it. With scale (2, 1), rotation 0, position (300, 200) and no layer offset, the texture is 200 x
// 100, its centre (100, 50) and the shift (-200, -250). The scene point (300, 300), one mirror
// height above the mirror, then lands in the middle of the texture.
KXPObjectAssetMirror::CapturePlan KXPObjectAssetMirror::planFor(const sg::SGPoint& scale, float rotation,
                                                                const sg::SGPoint& position,
                                                                const sg::SGPoint& worldLayer)
{
    CapturePlan plan;
    plan.width = textureSide(scale.x);
    plan.height = textureSide(scale.y);
    plan.enabled = plan.width > 0 && plan.height > 0;
    if (!plan.enabled) {
        plan.width = 0;
        plan.height = 0;
        return plan;
    }
    const float sx = boundedScale(scale.x);
    const float sy = boundedScale(scale.y);
    // The direction of the mirror's own upward side. Node rotation runs clockwise in degrees,
    // hence 90 minus it: rotation 0 points straight up.
    const double angle = (90.0 - static_cast<double>(rotation)) * kPi / 180.0;
    const float c = std::cos(static_cast<float>(angle));
    const float s = std::sin(static_cast<float>(angle));
    plan.centre = sg::SGPoint(sx * 50.0f, sy * 50.0f);
    plan.rotation = rotation;
    plan.shift = sg::SGPoint(sx * 50.0f - sy * 100.0f * c - position.x - worldLayer.x,
                             sy * 50.0f - sy * 100.0f * s - position.y - worldLayer.y);
    return plan;
}

KXPObjectAssetMirror::CapturePlan KXPObjectAssetMirror::capturePlan()
{
    // The world position holds the world layer's place (and a shaken game layer's) already.
    CapturePlan plan = planFor(modelScale(), getRotation(), effectWorldPosition(*this), sg::SGPoint(0.0f, 0.0f));
    if (plan.enabled) {
        plan.designShift = effectDesignOriginShift();
    }
    return plan;
}

void KXPObjectAssetMirror::captureMirrors(const std::vector<KXPObject*>& mirrors, sg::SGNode* interfaceChild,
                                          const std::function<void()>& drawScene)
{
    // A copy: drawing never changes the list, but the list belongs to the scene.
    const std::vector<KXPObject*> list = mirrors;
    for (KXPObject* object : list) {
        // Must come before the pointer is used, since the object may already be destroyed. Only
        // mirrors enter the set, so the static cast below is sound.
        if (liveMirrors().count(object) == 0) {
            continue;
        }
        auto* mirror = static_cast<KXPObjectAssetMirror*>(object);
        // The interface must not appear in a reflection. Its state is remembered because it may be
        // hidden already and must then stay so.
        const bool interfaceVisible = interfaceChild && interfaceChild->isVisible();
        if (interfaceChild) {
            interfaceChild->setVisible(false);
        }
        // endCapture is called only after a successful begin, and also when there is no draw
        // function, so the render target is always given back.
        if (mirror->beginCapture()) {
            if (drawScene) {
                drawScene();
            }
            mirror->endCapture();
        }
        if (interfaceChild) {
            interfaceChild->setVisible(interfaceVisible);
        }
    }
}

// The base step is deliberately not called, so a mirror is not advanced by its own update.
void KXPObjectAssetMirror::update(float dt)
{
    (void)dt;
}

sg::SGGLProgram* KXPObjectAssetMirror::buildReflectionProgram() const
{
    const std::string path = KXModelController::shared()->dataPath() + kShaderFile;
    std::size_t size = 0;
    unsigned char* bytes = sg::SGFileUtils::sharedFileUtils()->getFileData(path.c_str(), "r", &size);
    const std::string source = bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
    // The buffer has been copied into the string by now; deleting null after a failed read does
    // nothing.
    delete[] bytes;
    if (source.empty()) {
        return nullptr;
    }
    auto* program = new sg::SGGLProgram();
    // Autoreleased at once, so the early returns below need no clean-up.
    program->autorelease();
    if (!program->initWithShaderSources(sg::shaders::kPositionTextureColorVert, source.c_str())) {
        return nullptr;
    }
    // Attribute slots take effect when the program is linked, so they are named before link, while
    // uniforms can be looked up only after it.
    program->addAttribute(sg::kAttributeNamePosition, sg::kVertexAttribPosition);
    program->addAttribute(sg::kAttributeNameTexCoord, sg::kVertexAttribTexCoords);
    // The sprite feeds its colour here too; left to the linker it could land on a slot nobody feeds.
    program->addAttribute(sg::kAttributeNameColor, sg::kVertexAttribColor);
    if (!program->link()) {
        return nullptr;
    }
    program->updateUniforms();
    return program;
}

void KXPObjectAssetMirror::prepare(const CapturePlan& plan)
{
    m_renderTexture = sg::SGRenderTexture::create(plan.width, plan.height);
    if (!m_renderTexture) {
        return;
    }
    // Keeps the texture beyond this frame; the destructor releases it.
    m_renderTexture->retain();
    sg::SGGLProgram* program = buildReflectionProgram();
    sg::SGSprite* sprite = m_renderTexture->getSprite();
    if (!program || !sprite) {
        // Without a program the texture is still kept and its sprite goes on with the shader it
        // already has.
        return;
    }
    sprite->setShaderProgram(program);
    m_shadeColorLocation = program->getUniformLocation("u_shadeColor");
    const KXModelObjectMirror* source = mirror();
    const sg::sgColor4F color = source ? source->color() : sg::sgColor4F{255.0f, 255.0f, 255.0f, 255.0f};
    // A uniform is written to the program in use, so this has to come first. The value stays with
    // the program, which is why setting the colour once is enough.
    program->use();
    program->setUniform4f(m_shadeColorLocation, color.r / 255.0f, color.g / 255.0f, color.b / 255.0f,
                          color.a / 255.0f);
}

bool KXPObjectAssetMirror::beginCapture()
{
    if (m_capturing) {
        return false;
    }
    const CapturePlan plan = capturePlan();
    if (!plan.enabled) {
        return false;
    }
    if (!m_prepared) {
        // Set before the attempt, so a failed one is not repeated every frame. It also fixes the
        // texture size to the scale at the first enabled capture.
        m_prepared = true;
        prepare(plan);
    }
    if (!m_renderTexture) {
        return false;
    }
    // Hidden during its own capture, the mirror returns early from visit and does not draw the
    // texture that is being filled.
    setVisible(false);
    m_renderTexture->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
    effectTakeBackDesignOriginShift(plan.designShift);
    // The last matrix multiplied acts first on a point: the scene is shifted so that the wanted
    // area is centred in the texture, then turned about that centre to undo the mirror's tilt.
    sg::matrixStackTranslate(plan.centre.x, plan.centre.y, 0.0f);
    sg::matrixStackRotate(plan.rotation, 0.0f, 0.0f, 1.0f);
    sg::matrixStackTranslate(-plan.centre.x, -plan.centre.y, 0.0f);
    sg::matrixStackTranslate(plan.shift.x, plan.shift.y, 0.0f);
    m_capturing = true;
    return true;
}

void KXPObjectAssetMirror::endCapture()
{
    // Makes a call without a successful beginCapture harmless; past this point the texture is
    // known to exist.
    if (!m_capturing) {
        return;
    }
    m_capturing = false;
    m_renderTexture->end();
    setVisible(true);
}

void KXPObjectAssetMirror::visit()
{
    sg::SGNode::visit();
    if (!isVisible() || !m_renderTexture || !capturePlan().enabled) {
        return;
    }
    // The render texture is not a child of the mirror, so it is given the place and rotation by
    // hand. The model's scale is not applied again, because the texture's size already holds it;
    // the y scale of -1 only flips the picture.
    m_renderTexture->setPosition(getPosition());
    m_renderTexture->setRotation(getRotation());
    m_renderTexture->setScaleY(-1.0f);
    m_renderTexture->visit();
}
