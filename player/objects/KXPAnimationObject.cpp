/*
 * Turns an animation model into a tree of live nodes and runs them on one clock. The constructor
 * works in two passes: it builds a node for each piece into the map, then walks the model's list
 * to nest and place them. After that the map, not the tree, is the route by which visibility, tag,
 * opacity and frame changes reach the pieces, so deeply nested ones are reached as directly as the
 * top ones. The installed factory and scene sources are shared by all animation objects and are
 * consulted during construction, so they must be set before it.
 */
#include "player/objects/KXPAnimationObject.h"

#include <set>
#include <utility>

#include "description/models/objects/KXBaseModelObjectImage.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectFlag.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/objects/KXModelObjectTrail.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGArray.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetParticles.h"
#include "player/objects/KXPObjectImage.h"
#include "player/objects/KXPObjectText.h"

namespace {

KXPAnimationObject::AssetFactory& installedFactory()
{
    // A function-local static is made on first use, so a factory can be installed even during
    // another file's static initialization.
    static KXPAnimationObject::AssetFactory factory;
    return factory;
}

KXPAnimationObject::SceneCameraSource& installedCameraSource()
{
    static KXPAnimationObject::SceneCameraSource source;
    return source;
}

KXPAnimationObject::SceneWorldSource& installedWorldSource()
{
    static KXPAnimationObject::SceneWorldSource source;
    return source;
}

sg::SGNode* animationSceneCamera()
{
    return installedCameraSource() ? installedCameraSource()() : nullptr;
}

b2World* animationSceneWorld()
{
    return installedWorldSource() ? installedWorldSource()() : nullptr;
}

bool isAssetPiece(const KXModel& piece)
{
    const KXTypeId type = piece.typeId();
    // These are exact type matches: a type derived from one of them does not count, unlike the
    // image test in buildPiece, which accepts derived types.
    return type == KXModelObjectAssetUnit::staticType() || type == KXModelObjectParticles::staticType() ||
           type == KXModelObjectLight::staticType() || type == KXModelObjectTrail::staticType() ||
           type == KXModelObjectFlag::staticType() || type == KXModelObjectAssetPowerup::staticType();
}

} // namespace

KXPAnimationObject::KXPAnimationObject(const std::shared_ptr<KXModelAnimation>& model, bool applySpawning)
    : m_model(model)
{
    if (!m_model) {
        return;
    }
    // All nodes are built before any is nested, so a piece may stand before its parent in the
    // list. A piece listed twice gets one node, and a piece that could not be built keeps a null
    // entry.
    for (const std::shared_ptr<KXModelObject>& piece : m_model->objects()) {
        if (piece && m_nodes.find(piece) == m_nodes.end()) {
            sg::SGNode* node = buildPiece(piece, applySpawning);
            if (node) {
                // This is the map's own reference, given back in the destructor; the tree takes
                // another one in addChild.
                node->retain();
            }
            m_nodes[piece] = node;
        }
    }
    // Nesting follows the model's list order, so equal z depths stack by list index on every run.
    std::set<sg::SGNode*> nested;
    for (const std::shared_ptr<KXModelObject>& piece : m_model->objects()) {
        auto entry = piece ? m_nodes.find(piece) : m_nodes.end();
        sg::SGNode* node = entry != m_nodes.end() ? entry->second : nullptr;
        // A node may be added to the tree only once, so the second listing of a repeated piece is
        // skipped here.
        if (!node || !nested.insert(node).second) {
            continue;
        }
        sg::SGNode* parentNode = this;
        if (std::shared_ptr<KXModelObject> parentPiece = parentObjectModel(piece)) {
            auto found = m_nodes.find(parentPiece);
            // A piece whose parent has no node goes under the animation object itself.
            if (found != m_nodes.end() && found->second && found->second != node) {
                parentNode = found->second;
            }
        }
        parentNode->addChild(node, piece->zDepth());
        if (piece->typeId() != KXModelObjectLabel::staticType()) {
            const sg::SGSize half = parentNode->getContentSize();
            const sg::SGPoint position = piece->position(0, 0.0f);
            // Model positions count from the centre of the parent, node positions from its corner.
            // In a parent of 100 x 40, a piece at (10, -5) lands at (60, 15). Labels are left out
            // of this whole block and get no position, rotation or scale here.
            node->setPosition(sg::SGPoint(position.x + half.width / 2.0f, position.y + half.height / 2.0f));
            node->setRotation(piece->rotation(0, 0.0f));
            const sg::SGPoint scale = piece->scale(0, 0.0f);
            node->setScaleX(scale.x);
            node->setScaleY(scale.y);
        }
    }
    // Needs the children attached and scaled, so it comes last.
    updateBoundingBox();
}

KXPAnimationObject::~KXPAnimationObject()
{
    for (const auto& entry : m_nodes) {
        if (entry.second) {
            entry.second->release();
        }
    }
    m_nodes.clear();
    m_model.reset();
    completionCallback = nullptr;
}

sg::SGNode* KXPAnimationObject::buildPiece(const std::shared_ptr<KXModelObject>& piece, bool applySpawning)
{
    // Asset kinds are tried first and come from the installed factory; images and labels are built
    // directly. Whatever fits no branch is logged and gets no node.
    if (isAssetPiece(*piece)) {
        KXPObject* object = installedFactory() ? installedFactory()(piece) : nullptr;
        if (!object) {
            return nullptr;
        }
        if (applySpawning) {
            object->setSpawning(piece->hasSpawner());
        }
        if (piece->hasSpawner() && piece->zDepth() == 0) {
            // Moves a spawner piece from depth 0 to behind its parent's content. The change is
            // written into the model, and it must happen before the constructor's second pass,
            // which reads zDepth for addChild.
            piece->setZDepth(-1);
        }
        // In a game scene the piece lives in its world: the camera layer and a body; elsewhere neither.
        sg::SGNode* camera = animationSceneCamera();
        // The world is asked for only when there is a camera layer, so a piece never gets a body
        // without also having a layer.
        b2World* world = camera != nullptr ? animationSceneWorld() : nullptr;
        object->setWorldLayer(camera);
        auto* asset = dynamic_cast<KXPObjectAsset*>(object);
        if (asset != nullptr && world != nullptr) {
            asset->createPhysicsBody(world, true);
        }
        // The type is a set of bits, so the powerup bit is tested with a mask and other bits may
        // be set beside it.
        if (asset != nullptr && (object->getType() & KXPObjectTypePowerup) != 0) {
            asset->setAttachedToParent(true);
        }
        return object;
    }
    if (piece->isKindOf(KXModelObjectImage::staticType())) {
        auto image = std::static_pointer_cast<KXBaseModelObjectImage>(piece);
        image->setStickToEdge(false);
        return KXPObjectImage::create(image, m_model->loop(), m_model->speed());
    }
    if (piece->typeId() == KXModelObjectLabel::staticType()) {
        KXPObjectText* text = KXPObjectText::create(std::static_pointer_cast<KXBaseModelObjectLabel>(piece));
        if (text) {
            // This tag lasts until the animation object itself gets a parent; setParent then gives
            // all pieces the parent's tag.
            text->setTag(static_cast<int>(piece->id()));
            text->setWorldLayer(animationSceneCamera());
        }
        return text;
    }
    playerLog("Warning uknown object type");
    return nullptr;
}

sg::SGNode* KXPAnimationObject::nodeOf(const std::shared_ptr<KXModelObject>& piece)
{
    return m_nodes[piece];
}

template <class F>
void KXPAnimationObject::forEachImage(F f)
{
    // The cast yields null for a null entry as well as for a node of another kind, so neither
    // reaches the function.
    for (const auto& entry : m_nodes) {
        if (auto* image = dynamic_cast<KXPObjectImage*>(entry.second)) {
            f(image);
        }
    }
}

template <class F>
void KXPAnimationObject::forEachParticles(F f)
{
    for (const auto& entry : m_nodes) {
        if (auto* particles = dynamic_cast<KXPObjectAssetParticles*>(entry.second)) {
            f(particles);
        }
    }
}

void KXPAnimationObject::update(float dt)
{
    if (!m_model) {
        return;
    }
    // The completion callback may drop the creator's reference.
    retain();
    const float speed = m_model->speed();
    if (isVisible()) {
        m_time += speed * dt;
    }
    // The time past the end is dropped, not carried over. With duration 1, speed 2 and dt 0.3 the
    // clock reads 0.6, then 1.2, and goes back to 0 rather than 0.2. A one-shot animation's clock
    // is not stopped either, so the callback comes again after each further duration while it
    // stays visible and updated.
    if (m_time > m_model->duration()) {
        m_time = 0.0f;
        if (completionCallback) {
            completionCallback();
        }
        if (!m_model->loop()) {
            pauseImages();
            forEachParticles([](KXPObjectAssetParticles* particles) { particles->stopEmitters(); });
        }
    }
    // Visibility is read again because the callback may have hidden the object; its pieces then do
    // not run in this step.
    if (isVisible()) {
        for (const std::shared_ptr<KXModelObject>& piece : m_model->objects()) {
            if (sg::SGNode* node = nodeOf(piece)) {
                // Particle pieces run in real time and the others at the model's speed: with speed
                // 2 and dt 0.1, an image advances by 0.2 and particles by 0.1.
                node->update(piece->typeId() == KXModelObjectParticles::staticType() ? dt : speed * dt);
            }
        }
    }
    // This may destroy the object if the callback dropped the last other reference, so no member
    // may be touched after it.
    release();
}

int KXPAnimationObject::getZOrder() const
{
    return m_parent ? m_parent->getZOrder() : sg::SGNode::getZOrder();
}

void KXPAnimationObject::setVisible(bool visible)
{
    sg::SGNode::setVisible(visible);
    // The same state is forced on all pieces, so one that was hidden by itself shows again when
    // the animation is shown.
    for (const auto& entry : m_nodes) {
        if (entry.second) {
            entry.second->setVisible(visible);
        }
    }
}

void KXPAnimationObject::setParent(sg::SGNode* parent)
{
    sg::SGNode::setParent(parent);
    // Detaching leaves the last parent's tag in place on the object and its pieces.
    if (!parent) {
        return;
    }
    const int tag = parent->getTag();
    setTag(tag);
    for (const auto& entry : m_nodes) {
        if (entry.second) {
            entry.second->setTag(tag);
        }
    }
}

void KXPAnimationObject::updateBoundingBox()
{
    sg::SGRect rect;
    const sg::SGPoint p = getPosition();
    for (unsigned int i = 0; i < getChildrenCount(); ++i) {
        auto* child = static_cast<sg::SGNode*>(m_children->objectAtIndex(i));
        const float w = child->getContentSize().width * child->getScaleX();
        const float h = child->getContentSize().height * child->getScaleY();
        // Each child counts as centred on this object's position, whatever its own offset: at
        // (100, 50), a child of 40 x 20 at scale 1 adds the rectangle from (80, 40) to (120, 60).
        // The result is a snapshot, so a later move or rescale needs another call.
        rect = rect.unionWithRect(sg::SGRect(p.x - w / 2.0f, p.y - h / 2.0f, w, h));
    }
    m_boundingRect = rect;
}

unsigned int KXPAnimationObject::childModelCount() const
{
    return m_model ? static_cast<unsigned int>(m_model->objects().size()) : 0u;
}

sg::SGNode* KXPAnimationObject::nodeForChild(int index)
{
    // The negative check must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (!m_model || index < 0) {
        return nullptr;
    }
    std::shared_ptr<KXModelObject> piece = m_model->object(static_cast<std::size_t>(index));
    return piece ? nodeOf(piece) : nullptr;
}

void KXPAnimationObject::restart()
{
    m_time = 0.0f;
    forEachImage([](KXPObjectImage* image) { image->restartAnimation(); });
    forEachParticles([](KXPObjectAssetParticles* particles) { particles->resetEmitters(); });
}

void KXPAnimationObject::stop()
{
    m_time = 0.0f;
    forEachImage([](KXPObjectImage* image) { image->stopAnimation(); });
    forEachParticles([](KXPObjectAssetParticles* particles) { particles->stopEmitters(); });
}

void KXPAnimationObject::pauseImages()
{
    forEachImage([](KXPObjectImage* image) { image->pauseAnimation(); });
}

void KXPAnimationObject::resumeImages()
{
    forEachImage([](KXPObjectImage* image) { image->resumeAnimation(); });
}

void KXPAnimationObject::setFrame(int frame)
{
    forEachImage([frame](KXPObjectImage* image) { image->setFrame(frame); });
}

unsigned int KXPAnimationObject::frameCount() const
{
    return m_model ? m_model->frameCount() : 0u;
}

void KXPAnimationObject::setOpacityFactor(float factor)
{
    m_opacityFactor = factor;
    for (const auto& entry : m_nodes) {
        if (auto* image = dynamic_cast<KXPObjectImage*>(entry.second)) {
            image->setOpacityFactor(factor);
        } else if (auto* object = dynamic_cast<KXPObject*>(entry.second)) {
            object->setOpacityFactor(factor);
        }
    }
}

void KXPAnimationObject::setWorldLayer(sg::SGNode* layer)
{
    for (const auto& entry : m_nodes) {
        if (auto* object = dynamic_cast<KXPObject*>(entry.second)) {
            object->setWorldLayer(layer);
        }
    }
}

int KXPAnimationObject::worldZOrder()
{
    sg::SGNode* below = this;
    sg::SGNode* parent = m_parent;
    // Each pass returns or climbs past one enclosing animation object, with below following as the
    // outermost one reached. The first runtime object met answers for the rest of the chain. Any
    // other node ends the walk, and gives 0 unless it is the camera layer.
    while (parent) {
        if (auto* object = dynamic_cast<KXPObject*>(parent)) {
            return object->worldZOrder();
        }
        if (auto* animation = dynamic_cast<KXPAnimationObject*>(parent)) {
            below = animation;
            parent = animation->getParent();
            continue;
        }
        return KXPObject::isCameraLayer(parent, animationSceneCamera()) ? below->getZOrder() : 0;
    }
    return 0;
}

std::shared_ptr<KXModelObject> KXPAnimationObject::parentObjectModel(const std::shared_ptr<KXModelObject>& piece)
{
    if (!piece) {
        return nullptr;
    }
    for (const KXModel::Pointer& parent : piece->parents()) {
        if (parent && parent->isKindOf(KXModelObject::staticType())) {
            return std::static_pointer_cast<KXModelObject>(parent);
        }
    }
    return nullptr;
}

void KXPAnimationObject::setAssetFactory(AssetFactory factory)
{
    // Affects only pieces built from now on; existing animation objects keep their nodes. An empty
    // function uninstalls the factory.
    installedFactory() = std::move(factory);
}

void KXPAnimationObject::setSceneCameraSource(SceneCameraSource source)
{
    // The source is called again whenever the camera is needed, not once at installation, so it
    // can follow a change of scene.
    installedCameraSource() = std::move(source);
}

void KXPAnimationObject::setSceneWorldSource(SceneWorldSource source)
{
    installedWorldSource() = std::move(source);
}

const KXPAnimationObject::AssetFactory& KXPAnimationObject::assetFactory()
{
    // The reference is to the installed slot itself, so a caller that wants to restore this
    // factory later must copy it before installing another.
    return installedFactory();
}

const KXPAnimationObject::SceneCameraSource& KXPAnimationObject::sceneCameraSource()
{
    return installedCameraSource();
}

const KXPAnimationObject::SceneWorldSource& KXPAnimationObject::sceneWorldSource()
{
    return installedWorldSource();
}
