#pragma once

#include <memory>
#include <vector>

#include "player/objects/KXPObjectAsset.h"

class KXModelObjectParticlesEmitter;

namespace sg {
class SGNode;
class SGParticleSystemQuad;
} // namespace sg

// A particle-system object: one engine emitter (retained) per emitter model of the model's
// "Emitters" that has a usable texture, kept in the list's order. With a world layer the emitters
// sit on that layer, so their particles stay behind in the world while the object moves; without one
// they are children of the object. The engine's scheduler does not run the emitters: the object
// updates them. Main thread only.
class KXPObjectAssetParticles : public KXPObjectAsset {
public:
    struct Emitter {
        std::shared_ptr<KXModelObjectParticlesEmitter> model;
        sg::SGParticleSystemQuad* system;
    };

    explicit KXPObjectAssetParticles(const std::shared_ptr<KXBaseModelObject>& model);
    // Every emitter leaves its parent (with cleanup) and is released.
    ~KXPObjectAssetParticles() override;

    // Autoreleased.
    static KXPObjectAssetParticles* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Registers the maker of particle-system models with the asset factory.
    static void registerAssetClass();

    // The pending z order, the scale compensation inside scaled interface nodes, the asset step, then
    // (with a world layer) every emitter placed and advanced.
    void update(float dt) override;
    // With a world layer a hidden object stops emitting (rate 0) and a shown one emits again.
    void setVisible(bool visible) override;
    // Moves every emitter onto the new layer (or back onto the object without one).
    void setWorldLayer(sg::SGNode* layer) override;
    // The four colour settings of every emitter become the model's times the factor, alpha included.
    void setOpacityFactor(float factor) override;
    // Always true.
    bool isInView() override;

    void stopEmitters();
    void resetEmitters();

    // Builds, attaches and configures the emitter of one emitter model; nothing without a texture;
    // logged and left out when the engine cannot initialise it.
    void createEmitter(const std::shared_ptr<KXModelObjectParticlesEmitter>& model);
    // Applies the emitter model's settings to the engine emitter.
    void configureEmitter(sg::SGParticleSystemQuad* system, const KXModelObjectParticlesEmitter& model);

    // In the order of the model's emitter list.
    const std::vector<Emitter>& emitters() const { return m_emitters; }
    bool isZOrderPending() const { return m_zOrderPending; }

private:
    // Adds the emitter to the world layer (z order pending) or to this object at its position.
    void attachEmitter(const Emitter& emitter);
    // The emitter model's position taken from this object's space into the world layer's.
    void placeOnWorldLayer(const Emitter& emitter);

    std::vector<Emitter> m_emitters;
    bool m_zOrderPending = false;
};
