#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "engine/math/SGRect.h"
#include "engine/nodes/SGNode.h"

class KXModelAnimation;
class b2World;
class KXModelObject;
class KXPObject;

// Plays one animation model: one node per piece (images, texts, and the asset kinds the asset
// factory builds), nested as the pieces are nested in the model, run by its own clock at the model's
// "Speed" while visible, with a completion callback at the end of every cycle. Made with plain
// construction; its creator owns that reference. The piece nodes sit in the node tree and the map
// keeps a reference to each as well (null for a piece without a node), so a piece taken out of the
// tree by someone else is still safe to run. Without a model it has no pieces and its update does
// nothing. Main thread only.
class KXPAnimationObject : public sg::SGNode {
public:
    using PieceMap = std::map<std::shared_ptr<KXModelObject>, sg::SGNode*>;
    // Builds the runtime object of an asset piece (unit, particles, light, trail, flag, powerup);
    // null when it cannot.
    using AssetFactory = std::function<KXPObject*(const std::shared_ptr<KXModelObject>& piece)>;
    // The camera layer of the current game scene, or null when no game scene is current.
    using SceneCameraSource = std::function<sg::SGNode*()>;
    // The physics world of the current game scene, or null when no game scene is current.
    using SceneWorldSource = std::function<b2World*()>;

    KXPAnimationObject(const std::shared_ptr<KXModelAnimation>& model, bool applySpawning);
    ~KXPAnimationObject() override;

    // Advances the clock while visible, ends a cycle once the time passes "Duration" (the callback,
    // then a one-shot animation pauses its images and stops its particles), and runs the pieces
    // while visible.
    void update(float dt) override;
    // The parent's z order when there is a parent, else its own.
    int getZOrder() const override;
    // Itself and every piece node.
    void setVisible(bool visible) override;
    // A new parent's tag goes to the animation object and every piece node.
    void setParent(sg::SGNode* parent) override;

    sg::SGRect boundingBox() const { return m_boundingRect; }
    // The union of the direct children's rectangles around the object's position, from the zero
    // rectangle.
    void updateBoundingBox();
    // Pieces of the model; 0 without one.
    unsigned int childModelCount() const;
    // The node of the piece at that index of the model's object list, or null.
    sg::SGNode* nodeForChild(int index);
    // Time back to 0; images restart their frame animations, particles start emitting again. No
    // callback.
    void restart();
    // Time back to 0; images stop their frame animations, particles stop emitting.
    void stop();
    void pauseImages();
    void resumeImages();
    // Every image piece shows that frame.
    void setFrame(int frame);
    // "Duration" x 30, truncated; 0 without a model.
    unsigned int frameCount() const;
    // Images take the factor directly, runtime-object pieces through KXPObject::setOpacityFactor.
    void setOpacityFactor(float factor);
    // Every runtime-object piece gets the world layer.
    void setWorldLayer(sg::SGNode* layer);
    // The z order under the camera layer, walking up through runtime objects and animation objects;
    // 0 anywhere else.
    int worldZOrder();
    // The first parent of the piece that is an object model; empty when none.
    static std::shared_ptr<KXModelObject> parentObjectModel(const std::shared_ptr<KXModelObject>& piece);

    float time() const { return m_time; }
    float opacityFactor() const { return m_opacityFactor; }
    const std::shared_ptr<KXModelAnimation>& model() const { return m_model; }
    const PieceMap& nodes() const { return m_nodes; }

    // Called at the end of every cycle; assigned by the creator; may be empty.
    std::function<void()> completionCallback;

    // Installed by the product's start-up (the game scene's asset factory and scene); tests may
    // replace them. Without a factory asset pieces have no node; without the scene sources pieces
    // get no world layer and no body.
    static void setAssetFactory(AssetFactory factory);
    static void setSceneCameraSource(SceneCameraSource source);
    static void setSceneWorldSource(SceneWorldSource source);
    static const AssetFactory& assetFactory();
    static const SceneCameraSource& sceneCameraSource();
    static const SceneWorldSource& sceneWorldSource();

private:
    // The piece's node; inserts a null entry for a piece not yet in the map.
    sg::SGNode* nodeOf(const std::shared_ptr<KXModelObject>& piece);
    sg::SGNode* buildPiece(const std::shared_ptr<KXModelObject>& piece, bool applySpawning);
    template <class F>
    void forEachImage(F f);
    template <class F>
    void forEachParticles(F f);

    float m_time = 0.0f;
    sg::SGRect m_boundingRect;
    std::shared_ptr<KXModelAnimation> m_model;
    PieceMap m_nodes;
    float m_opacityFactor = 1.0f;
};
