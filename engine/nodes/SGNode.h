#pragma once

#include "engine/math/SGAffineTransform.h"
#include "engine/base/SGObject.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"
#include "engine/scheduling/SGTimer.h"

namespace sg {

class SGAction;
class SGActionManager;
class SGArray;
class SGCamera;
class SGComponent;
class SGComponentContainer;
class SGGLProgram;
class SGScheduler;

// Script kind recorded by a node when no script engine is installed.
constexpr int kSGScriptKindNone = 0;

// Element of the scene graph: a 2D transform relative to the parent, a content size, children sorted
// by z order then order of arrival, a tag, a user object and a shader program. Timers, per-frame
// updates and actions go through the scheduler and action manager taken from the director; they are
// paused while the node is not running (between onExit and onEnter).
// The parent is not retained; children, user object, shader program, grid and camera are.
class SGNode : public SGObject {
public:
    SGNode();
    ~SGNode() override;

    // Runs the update script handler when one is set and a script engine is installed, then passes dt
    // to the components when there are any.
    void update(float dt) override;

    virtual bool init();

    // Sets the z order and, with a parent, reorders the node among its siblings.
    virtual void setZOrder(int z);
    // Stores the z order only.
    virtual void assignZOrder(int z);
    virtual int getZOrder() const;
    virtual void setVertexZ(float vertexZ);
    virtual float getVertexZ() const;
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const;
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const;
    // Both scales.
    virtual void setScale(float scale);
    // The x scale.
    virtual float getScale() const;
    virtual void setPosition(const SGPoint& position);
    virtual const SGPoint& getPosition() const;
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const;
    virtual void setPositionY(float y);
    virtual float getPositionY() const;
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const;
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const;
    // Normalised; changes only when different within FLT_EPSILON.
    virtual void setAnchorPoint(const SGPoint& anchor);
    virtual const SGPoint& getAnchorPoint() const;
    virtual const SGPoint& getAnchorPointInPoints() const;
    // Changes only when different within FLT_EPSILON.
    virtual void setContentSize(const SGSize& size);
    virtual const SGSize& getContentSize() const;
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    // Visible, with every ancestor below root visible too (root itself is not asked; null: every
    // ancestor). A node outside root's tree answers for all its ancestors.
    bool isShownUpTo(const SGNode* root = nullptr) const;
    // Degrees, clockwise; sets both rotations.
    virtual void setRotation(float rotation);
    // The x rotation.
    virtual float getRotation() const;
    virtual void setRotationX(float rotationX);
    virtual float getRotationX() const;
    virtual void setRotationY(float rotationY);
    virtual float getRotationY() const;
    virtual void setOrderOfArrival(unsigned int order);
    virtual unsigned int getOrderOfArrival() const;
    virtual void setGLServerState(int state);
    virtual int getGLServerState() const;
    // With the flag set the position places the node's origin instead of its anchor.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const;

    // The child's own z order and tag. The child must not have a parent (asserted in debug builds).
    virtual void addChild(SGNode* child);
    virtual void addChild(SGNode* child, int z);
    // Appends the child (retained); a running node makes it enter the stage.
    virtual void addChild(SGNode* child, int z, int tag);
    // Null until the first child is added.
    virtual SGArray* getChildren() const;
    virtual void setParent(SGNode* parent);
    virtual SGNode* getParent() const;
    // With cleanup.
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    // With cleanup.
    virtual void removeChild(SGNode* child);
    // Does nothing unless child is a child of this node.
    virtual void removeChild(SGNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Gives the child a fresh order of arrival and the z order; sorted at the next visit.
    virtual void reorderChild(SGNode* child, int z);
    // Stable sort by z order then order of arrival, only when an addition or reorder asked for it.
    virtual void sortAllChildren();
    virtual SGObject* getGrid() const;
    virtual void setGrid(SGObject* grid);
    virtual int getTag() const;
    virtual void setTag(int tag);
    virtual void* getUserData() const;
    virtual void setUserData(void* data);
    virtual SGObject* getUserObject() const;
    virtual void setUserObject(SGObject* object);
    virtual SGGLProgram* getShaderProgram() const;
    virtual void setShaderProgram(SGGLProgram* program);
    // Created on first request.
    virtual SGCamera* getCamera();
    virtual bool isRunning() const;
    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler();

    // Children enter first, then the node's timers, update and actions resume.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    // The node's timers, update and actions pause, then the children leave.
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Removes the node's actions, timers and update for good, then the children's.
    virtual void cleanup();
    // Own drawing; empty here.
    virtual void draw();
    // Children with z < 0, own drawing, then the other children, under the node's transform. The
    // outermost visit ends by drawing the quads still pending in the merged run (QuadDrawMerger).
    virtual void visit();

    // Moves the node's actions out of the old manager when the manager changes.
    virtual void setActionManager(SGActionManager* actionManager);
    virtual SGActionManager* getActionManager() const;
    // Unschedules everything of the node in the old scheduler when the scheduler changes.
    virtual void setScheduler(SGScheduler* scheduler);
    virtual SGScheduler* getScheduler() const;
    // Each child's updateTransform.
    virtual void updateTransform();
    // Cached; recomputed after a transform value changed.
    virtual SGAffineTransform nodeToParentTransform();
    // Cached inverse of nodeToParentTransform.
    virtual SGAffineTransform parentToNodeTransform();
    virtual SGAffineTransform nodeToWorldTransform();
    virtual SGAffineTransform worldToNodeTransform();
    // Forwarded to the component container; the first addition schedules the node's update.
    virtual bool addComponent(SGComponent* component);
    virtual bool removeComponent(const char* name);
    virtual void removeAllComponents();

    // 0 without children.
    unsigned int getChildrenCount() const;
    // First child in the current child order with that tag, or null.
    SGNode* getChildByTag(int tag) const;
    // Adds the action for this node, paused while the node is not running; returns the action.
    SGAction* runAction(SGAction* action);
    // The node's first action with that tag, or null.
    SGAction* getActionByTag(int tag) const;
    void stopAllActions();
    // Every frame (interval 0, forever, no delay).
    void schedule(SGTimerSelector selector);
    void schedule(SGTimerSelector selector, float interval, unsigned int repeat, float delay);
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void unscheduleAllSelectors();
    // Applied after the node's own transform at the next recomputation only.
    void setAdditionalTransform(const SGAffineTransform& transform);
    SGPoint convertToNodeSpace(const SGPoint& worldPoint);
    SGPoint convertToWorldSpace(const SGPoint& nodePoint);
    // Multiplies the current matrix by the node's transform (and its camera).
    void transform();
    // True while some node's visit is under way (the outermost visit draws the merged run at its end).
    static bool isVisiting();
    // transform() of every ancestor, from the root down.
    void transformAncestors();

protected:
    float m_rotationX = 0.0f;
    float m_rotationY = 0.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_vertexZ = 0.0f;
    SGPoint m_position;
    float m_skewX = 0.0f;
    float m_skewY = 0.0f;
    SGPoint m_anchorPointInPoints;
    SGPoint m_anchorPoint;
    SGSize m_contentSize;
    SGAffineTransform m_additionalTransform;
    SGAffineTransform m_transform;
    SGAffineTransform m_inverse;
    SGCamera* m_camera = nullptr;
    SGObject* m_grid = nullptr;
    int m_zOrder = 0;
    SGArray* m_children = nullptr;
    SGNode* m_parent = nullptr;
    int m_tag = -1;
    void* m_userData = nullptr;
    SGObject* m_userObject = nullptr;
    SGGLProgram* m_shaderProgram = nullptr;
    int m_glServerState = 0;
    unsigned int m_orderOfArrival = 0;
    SGScheduler* m_scheduler = nullptr;
    SGActionManager* m_actionManager = nullptr;
    bool m_running = false;
    bool m_transformDirty = true;
    bool m_inverseDirty = true;
    bool m_additionalTransformDirty = false;
    bool m_visible = true;
    bool m_ignoreAnchorPointForPosition = false;
    bool m_reorderChildDirty = false;
    int m_scriptHandler = 0;
    int m_updateScriptHandler = 0;
    int m_scriptKind = kSGScriptKindNone;
    // Owned; created with the node.
    SGComponentContainer* m_componentContainer = nullptr;

private:
    SGNode(const SGNode&) = delete;
    SGNode& operator=(const SGNode&) = delete;

    void detachChild(SGNode* child, bool cleanup);
    // Tells the installed script engine, if any, about a stage event of a scripted node.
    void notifyScript(const char* event);
    SGNode* childAt(unsigned int index) const;
};

} // namespace sg
