#pragma once

#include <memory>
#include <vector>

#include "engine/math/SGRect.h"
#include "engine/nodes/SGNode.h"

class b2Body;
class KXBaseModelObject;
class KXComponent;
class KXComponentHealth;

// What a runtime object is (type bits).
enum KXPObjectTypeBits : int {
    KXPObjectTypeCharacter = 0x1,
    KXPObjectTypeUnit = 0x2,
    KXPObjectTypePowerup = 0x4,
    KXPObjectTypeBackground = 0x8,
    KXPObjectTypeSpawnedCopy = 0x10,
    KXPObjectTypeVisualAsset = 0x20,
    KXPObjectTypeText = 0x40,
    KXPObjectTypeTriggerAsset = 0x80,
    KXPObjectTypeTeleport = 0x100,
    KXPObjectTypeOnPath = 0x200,
    KXPObjectTypeGroup = 0x400,
    KXPObjectTypeMirror = 0x800,
};

// State of a runtime object; -1 stands only for "no pending state".
enum KXPObjectState : int {
    KXPObjectStateIdle = 0,
    KXPObjectStateActive = 1,
    KXPObjectStateShooting = 2,
    KXPObjectStateJumping = 3,
    KXPObjectStateDying = 4,
    KXPObjectStateRemoved = 5,
};

// Base of every live object of a game scene: the object model it was built from, its state and type
// bits, an optional Box2D body (made and destroyed by the asset object), the world-layer node in
// which positions are measured (not retained), an opacity factor and its behaviour components, which
// it owns and deletes in list order. Its update applies a pending state, runs the components,
// updates its children, removes child objects in state 5 and shows itself only when in view.
// Main thread only.
class KXPObject : public sg::SGNode {
public:
    // Tells whether a node is the game-field camera layer; without one the object's world layer is.
    using CameraLayerTest = bool (*)(const sg::SGNode* node);

    explicit KXPObject(const std::shared_ptr<KXBaseModelObject>& model);
    ~KXPObject() override;

    void update(float dt) override;

    // The body or node was placed by code: tells every component.
    virtual void transformChanged();
    // A scene restart; nothing here.
    virtual void reset();
    // Stores the state and tells every component.
    virtual void setState(int state);
    // 100 x 100 around the position (plus the parent's when the parent is not the world layer).
    virtual sg::SGRect boundingBox();
    virtual void wakeUp();
    // The first fixture's box in metres (lower x, lower y, upper x, upper y); zeros without one.
    virtual sg::SGRect getBodyAABB();
    virtual void setSpawning(bool spawning);
    virtual void setWorldLayer(sg::SGNode* layer);
    virtual void setType(int type);
    virtual void setOpacityFactor(float factor);
    // Decided by the last child with a positive tag; else always without a world layer; else
    // whether the bounding box meets the camera rectangle (touching edges count).
    virtual bool isInView();
    virtual bool castsShadow();
    virtual void setActive(bool active);

    const std::shared_ptr<KXBaseModelObject>& model() const { return m_model; }
    int getState() const { return m_state; }
    int getType() const { return m_type; }
    bool isAwake() const { return m_awake; }
    bool isSpawning() const { return m_spawning; }
    bool isActive() const { return m_active; }
    b2Body* getBody() const { return m_body; }
    // Set by the asset object that makes and destroys the body.
    void setBody(b2Body* body) { m_body = body; }
    sg::SGNode* worldLayer() const { return m_worldLayer; }
    float opacityFactor() const { return m_opacityFactor; }
    int pendingState() const { return m_pendingState; }
    // Applied through setState by the next update.
    void requestState(int state) { m_pendingState = state; }
    // Appends a component and takes ownership; null is ignored.
    void addComponent(KXComponent* component);
    // The node's own components stay reachable beside the object's.
    using sg::SGNode::addComponent;
    // A copy of the list, in order.
    std::vector<KXComponent*> components() const { return m_components; }
    // Gives the j-th component the activity of the other object's j-th; components past the other
    // object's count keep theirs.
    void copyComponentActivity(const KXPObject& other);
    // The first health component, or null.
    KXComponentHealth* findHealth() const;
    // The z order under the camera layer of the outermost runtime object above this one; 0 when the
    // climb ends anywhere but at the camera layer or an animation object.
    int worldZOrder();

    static void setCameraLayerTest(CameraLayerTest test);
    static CameraLayerTest cameraLayerTest();
    // Whether the node is the camera layer for an object with that world layer.
    static bool isCameraLayer(const sg::SGNode* node, const sg::SGNode* worldLayer);

protected:
    // Whether update advances this child; every child by default.
    virtual bool advancesChild(const sg::SGNode* child) const;
    // The camera-rectangle test of isInView, without the child rule.
    bool boundingBoxInView();

    std::shared_ptr<KXBaseModelObject> m_model;
    int m_state = KXPObjectStateIdle;
    int m_type = 0;
    bool m_spawning = false;
    bool m_awake = false;
    b2Body* m_body = nullptr;
    sg::SGNode* m_worldLayer = nullptr;
    float m_opacityFactor = 1.0f;
    std::vector<KXComponent*> m_components;
    int m_pendingState = -1;
    bool m_active = true;
};
