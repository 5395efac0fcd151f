/*
 * Runs engine particle systems on behalf of one game object. Construction turns the usable emitter
 * models into systems that are attached, configured and then taken off the engine's scheduler, so
 * their time comes from the object's own update. The world layer decides how they follow the
 * object: on a layer they must be placed anew from the object's transform before each step, while
 * as children they move with it. Colours and emission rate are read from the emitter models again
 * at each change, not from the running systems, so repeated changes do not add up.
 */
#include "player/objects/KXPObjectAssetParticles.h"

#include <algorithm>
#include <cmath>

#include "description/models/objects/KXBaseModelObjectParticles.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/objects/KXModelObjectParticlesEmitter.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/PlayerLog.h"
#include "engine/math/SGAffineTransform.h"
#include "engine/particles/SGParticleSystemQuad.h"
#include "engine/textures/SGTexture2D.h"
#include "player/objects/KXPAnimationObject.h"

namespace {

// Alpha shrinks along with the colour: factor 0.5 turns (1, 0.8, 0.4, 1) into (0.5, 0.4, 0.2,
// 0.5).
sg::sgColor4F scaled(const sg::sgColor4F& colour, float factor)
{
    return sg::sgColor4F{colour.r * factor, colour.g * factor, colour.b * factor, colour.a * factor};
}

// Null when the model has no container or the container gives no texture at 0; createEmitter takes
// null as the sign to build nothing.
sg::SGTexture2D* emitterTexture(const KXModelObjectParticlesEmitter& model)
{
    const std::shared_ptr<KXModelSpriteContainer> container = model.texture();
    return container ? container->textureAt(0) : nullptr;
}

} // namespace

KXPObjectAssetParticles::KXPObjectAssetParticles(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypeVisualAsset);
    setCollisionKind(kNoCollision);
    setLinearMovement(true);
    // A model of another kind leaves the list empty, and every loop over the emitters then does
    // nothing.
    if (auto* particles = dynamic_cast<KXBaseModelObjectParticles*>(model.get())) {
        for (const std::shared_ptr<KXModelObjectParticlesEmitter>& emitter : particles->emitterList()) {
            if (emitter) {
                createEmitter(emitter);
            }
        }
    }
}

KXPObjectAssetParticles::~KXPObjectAssetParticles()
{
    // Emitters on a world layer are not children of this object and would stay there after it, so
    // each is taken off its parent by hand. The list's own reference goes last, which keeps the
    // system alive during the removal.
    for (Emitter& emitter : m_emitters) {
        emitter.system->removeFromParentAndCleanup(true);
        emitter.system->release();
    }
    m_emitters.clear();
}

KXPObjectAssetParticles* KXPObjectAssetParticles::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* object = new KXPObjectAssetParticles(model);
    object->autorelease();
    return object;
}

void KXPObjectAssetParticles::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectParticles::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

void KXPObjectAssetParticles::createEmitter(const std::shared_ptr<KXModelObjectParticlesEmitter>& model)
{
    if (!emitterTexture(*model)) {
        return;
    }
    // Owned from here (one reference), kept in the list below.
    auto* system = new sg::SGParticleSystemQuad();
    if (!system->initWithCapacity(model->totalParticles())) {
        playerLog("KXPObjectAssetParticles::createEmitter - unable to init emitter");
        system->release();
        return;
    }
    system->setEmitterMode(sg::kParticleModeGravity);
    // With no end to the duration an emitter does not run out by itself; it takes stopEmitters or
    // a rate of 0 to end the emission.
    system->setDuration(sg::SGParticleSystem::kDurationInfinity);
    const Emitter emitter{model, system};
    // Attached before it is configured, because configureEmitter sorts the system within its
    // parent when there is one. On a world layer the depth set there holds only until the next
    // update applies the pending z order.
    attachEmitter(emitter);
    configureEmitter(system, *model);
    m_emitters.push_back(emitter);
    // Left scheduled, the system would be advanced by the engine as well as by the object's update
    // on a world layer, and would run too fast.
    system->unscheduleUpdate();
}

void KXPObjectAssetParticles::attachEmitter(const Emitter& emitter)
{
    // On the layer no position is set here: the model's position is in the object's space and
    // needs placeOnWorldLayer, which the next update or setVisible calls.
    if (m_worldLayer) {
        m_zOrderPending = true;
        m_worldLayer->addChild(emitter.system, worldZOrder());
    } else {
        addChild(emitter.system, getZOrder());
        emitter.system->setPosition(emitter.model->position(0, 0.0f));
    }
}

void KXPObjectAssetParticles::configureEmitter(sg::SGParticleSystemQuad* system,
                                               const KXModelObjectParticlesEmitter& model)
{
    system->setTexture(emitterTexture(model));
    if (model.totalParticles() != system->getTotalParticles()) {
        system->setTotalParticles(model.totalParticles());
    }
    system->setEmissionRate(model.emissionRate());
    system->setBlendAdditive(model.blendAdditive());
    system->setPosition(model.position(0, 0.0f));
    system->setPosVar(model.positionVariance());
    system->setRotation(model.rotation(0, 0.0f));
    // An attached system is moved through its parent, so that the parent's drawing order follows
    // the new depth; a loose one just stores the value.
    if (sg::SGNode* parent = system->getParent()) {
        parent->reorderChild(system, model.zDepth());
    } else {
        system->setZOrder(model.zDepth());
    }
    const sg::SGPoint scale = model.scale(0, 0.0f);
    system->setScaleX(scale.x);
    system->setScaleY(scale.y);
    system->setStartSize(model.startSize());
    system->setStartSizeVar(model.startSizeVariable());
    system->setEndSize(model.endSize());
    system->setEndSizeVar(model.endSizeVariable());
    system->setStartSpin(model.startSpin());
    system->setStartSpinVar(model.startSpinVariable());
    system->setEndSpin(model.endSpin());
    system->setEndSpinVar(model.endSpinVariable());
    system->setGravity(model.gravity());
    system->setRadialAccel(model.radialAcceleration());
    system->setRadialAccelVar(model.radialAccelerationVariable());
    system->setSpeed(model.speed());
    system->setSpeedVar(model.speedVariable());
    system->setAngle(model.angle());
    system->setAngleVar(model.angleVariable());
    system->setLife(model.life());
    system->setLifeVar(model.lifeVariable());
    // The colour curve is sampled at its two ends only, 0 for a particle's birth and 1 for its
    // death. These are the unscaled colours, so configuring again undoes an earlier opacity
    // factor.
    system->setStartColor(model.colorAt(0.0f));
    system->setEndColor(model.colorAt(1.0f));
    system->setStartColorVar(model.colorVariationAt(0.0f));
    system->setEndColorVar(model.colorVariationAt(1.0f));
    system->setPositionType(static_cast<int>(model.positionType()));
    system->setVisible(!model.hidden());
}

// Goes through world space, so parents and scrolling cancel out. With the object at (100, 50) on a
// layer scrolled by (-300, 0), unrotated and unscaled, an emitter at (10, 0) is at (-190, 50) in
// the world and (110, 50) on the layer.
void KXPObjectAssetParticles::placeOnWorldLayer(const Emitter& emitter)
{
    const sg::SGPoint world = sg::pointApplyAffineTransform(emitter.model->position(0, 0.0f), nodeToWorldTransform());
    emitter.system->setPosition(sg::pointApplyAffineTransform(world, m_worldLayer->worldToNodeTransform()));
}

void KXPObjectAssetParticles::update(float dt)
{
    if (m_zOrderPending) {
        m_zOrderPending = false;
        const int w = worldZOrder();
        // All emitters get one shared order. With a world z order of 5 they go to 4 when the
        // object's own z order is 0, and to 5 otherwise.
        const int z = getZOrder() == 0 ? w - 1 : w;
        for (const Emitter& emitter : m_emitters) {
            if (sg::SGNode* parent = emitter.system->getParent()) {
                parent->reorderChild(emitter.system, z);
            } else {
                emitter.system->setZOrder(z);
            }
        }
    }
    if (!m_worldLayer) {
        // Inside scaled interface nodes the emitters keep roughly their own size.
        sg::SGNode* ancestor = m_parent;
        // Animation objects are passed over; the first ancestor of another kind gives the scale to
        // compensate. If there is none, the object's scale is left alone.
        while (ancestor && dynamic_cast<KXPAnimationObject*>(ancestor)) {
            ancestor = ancestor->getParent();
        }
        if (ancestor) {
            const float sx = ancestor->getScaleX();
            const float sy = ancestor->getScaleY();
            const float m = std::min(std::fabs(sx), std::fabs(sy));
            // The smaller axis rules: scales (-2, 4) give m = 2 and e = 0.5, so this object is set
            // to (-0.5, 0.5), keeping the signs. Below 1 the compensation is softer, 0.5 giving
            // 1.5, and a scale of 0 gives 2 instead of a division by zero. Both formulas meet at
            // 1.
            const float e = m < 1.0f ? 2.0f - m : 1.0f / m;
            setScaleX(std::copysign(e, sx));
            setScaleY(std::copysign(e, sy));
        }
    }
    KXPObjectAsset::update(dt);
    // Follows the asset's step, so a move made there counts for this frame. Placing comes before
    // advancing, so new particles start from the current place.
    if (m_worldLayer) {
        for (const Emitter& emitter : m_emitters) {
            placeOnWorldLayer(emitter);
            emitter.system->update(dt);
        }
    }
}

void KXPObjectAssetParticles::setVisible(bool visible)
{
    KXPObjectAsset::setVisible(visible);
    if (!m_worldLayer) {
        return;
    }
    // Emitters on the layer are outside this object's subtree, so they are silenced through the
    // rate and particles already in flight are not removed here. The step of zero seconds lets the
    // system take up the new place and rate without time passing.
    for (const Emitter& emitter : m_emitters) {
        placeOnWorldLayer(emitter);
        emitter.system->setEmissionRate(visible ? emitter.model->emissionRate() : 0.0f);
        emitter.system->update(0.0f);
    }
}

void KXPObjectAssetParticles::setWorldLayer(sg::SGNode* layer)
{
    KXPObject::setWorldLayer(layer);
    // Detached without cleanup because the same systems are attached again at once; the list's
    // reference keeps them alive in between.
    for (const Emitter& emitter : m_emitters) {
        emitter.system->removeFromParentAndCleanup(false);
        attachEmitter(emitter);
    }
}

void KXPObjectAssetParticles::setOpacityFactor(float factor)
{
    KXPObject::setOpacityFactor(factor);
    // Scaling starts from the model's colours each time, so calling this twice with 0.5 leaves
    // half the colour, not a quarter.
    for (const Emitter& emitter : m_emitters) {
        const KXModelObjectParticlesEmitter& model = *emitter.model;
        emitter.system->setStartColor(scaled(model.colorAt(0.0f), factor));
        emitter.system->setEndColor(scaled(model.colorAt(1.0f), factor));
        emitter.system->setStartColorVar(scaled(model.colorVariationAt(0.0f), factor));
        emitter.system->setEndColorVar(scaled(model.colorVariationAt(1.0f), factor));
    }
}

// The object's own place says little about where its particles are, since on a world layer they
// stay behind when it moves on.
bool KXPObjectAssetParticles::isInView()
{
    return true;
}

// The systems stay attached and listed, so resetEmitters can start the same ones again.
void KXPObjectAssetParticles::stopEmitters()
{
    for (const Emitter& emitter : m_emitters) {
        emitter.system->stopSystem();
    }
}

void KXPObjectAssetParticles::resetEmitters()
{
    for (const Emitter& emitter : m_emitters) {
        emitter.system->resetSystem();
    }
}
