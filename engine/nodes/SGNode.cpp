/*
 * Implements a scene graph element that combines a lazily computed 2D transform with an ordered
 * list of children, stage events and drawing. Setters change stored values and raise dirty flags;
 * the matrices are rebuilt when nodeToParentTransform or parentToNodeTransform is next asked for.
 * Adding or reordering children likewise only marks the list, and visit sorts it before walking
 * the tree under a push and pop of the matrix stack. Enter, exit and cleanup calls travel down the
 * children, pausing or resuming this node's timers and actions and telling the script engine. The
 * arrival counter and the visit depth are shared by all nodes and have no locking.
 */
#include "engine/nodes/SGNode.h"

#include "engine/gl/QuadDrawMerger.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/actions/SGAction.h"
#include "engine/actions/SGActionManager.h"
#include "engine/base/SGArray.h"
#include "engine/nodes/SGCamera.h"
#include "engine/nodes/SGComponentContainer.h"
#include "engine/director/SGDirector.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/scheduling/SGScheduler.h"
#include "engine/scheduling/SGScriptEngine.h"
#include "engine/scheduling/SGScriptEngineSlot.h"

#include <cassert>
#include <cmath>

namespace sg {

namespace {

// Taken and incremented whenever a child is added or reordered.
unsigned int s_globalOrderOfArrival = 1;

// Pi / 180, so 90 degrees becomes about 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr unsigned int kChildrenCapacity = 4;

// Asks the installed script engine, if any, to drop the handler; the id becomes 0.
void dropScriptHandler(int& handler) {
    // An id of 0 means no handler is registered, so dropping the same field twice asks the engine
    // only once.
    if (handler == 0) {
        return;
    }
    if (SGScriptEngine* engine = sharedScriptEngineSlot()->getScriptEngine()) {
        engine->removeScriptHandler(handler);
    }
    handler = 0;
}

// Retains the new object before releasing the old one, so setting the current object again is harmless.
template <typename T>
void assignRetained(T*& slot, T* value) {
    if (value) {
        value->retain();
    }
    if (slot) {
        slot->release();
    }
    slot = value;
}

// Calls step on each child in turn, holding the child for its call. The count is read again after
// each call, as a step may remove children.
void forEachChildHeld(const SGArray* children, void (SGNode::*step)()) {
    if (!children) {
        return;
    }
    // Calling through a pointer to a virtual member still dispatches to the child's override, so
    // subclasses receive their own onEnter, onExit and so on.
    for (unsigned int i = 0; i < children->count(); ++i) {
        SGNode* child = static_cast<SGNode*>(children->objectAtIndex(i));
        child->retain();
        (child->*step)();
        child->release();
    }
}

} // namespace

SGNode::SGNode()
    : m_additionalTransform(SGAffineTransformIdentity),
      m_transform(SGAffineTransformIdentity),
      m_inverse(SGAffineTransformIdentity) {
    // The node holds its own references to both managers. Entering, exiting, scheduling and
    // running actions use them without a null check, so both must be present by then.
    SGDirector* director = SGDirector::sharedDirector();
    m_scheduler = director->getScheduler();
    if (m_scheduler) {
        m_scheduler->retain();
    }
    m_actionManager = director->getActionManager();
    if (m_actionManager) {
        m_actionManager->retain();
    }
    // The script kind is read from the engine installed at this moment; installing an engine later
    // does not update it here.
    SGScriptEngine* engine = sharedScriptEngineSlot()->getScriptEngine();
    m_scriptKind = engine ? engine->getScriptKind() : kSGScriptKindNone;
    m_componentContainer = new SGComponentContainer(this);
}

// Releases what the node retained and detaches its children. No exit or cleanup events are sent
// from here, so a node that should receive them has to be removed or cleaned up beforehand.
SGNode::~SGNode() {
    dropScriptHandler(m_scriptHandler);
    dropScriptHandler(m_updateScriptHandler);
    // Components go while the scheduler is still held: removing them unschedules the update.
    m_componentContainer->removeAll();
    delete m_componentContainer;
    m_componentContainer = nullptr;
    if (m_actionManager) {
        m_actionManager->release();
    }
    if (m_scheduler) {
        m_scheduler->release();
    }
    if (m_camera) {
        m_camera->release();
    }
    if (m_grid) {
        m_grid->release();
    }
    if (m_shaderProgram) {
        m_shaderProgram->release();
    }
    if (m_userObject) {
        m_userObject->release();
    }
    // A child can outlive this node when someone else retains it. Its parent pointer is not a
    // retained reference, so it is cleared before the array lets go, or it would be left dangling.
    if (m_children) {
        for (unsigned int i = 0; i < m_children->count(); ++i) {
            childAt(i)->setParent(nullptr);
        }
        m_children->release();
    }
}

void SGNode::update(float dt) {
    if (m_updateScriptHandler != 0) {
        if (SGScriptEngine* engine = sharedScriptEngineSlot()->getScriptEngine()) {
            engine->executeEvent(m_updateScriptHandler, "update", this);
        }
    }
    if (!m_componentContainer->isEmpty()) {
        m_componentContainer->visit(dt);
    }
}

void SGNode::notifyScript(const char* event) {
    // Either a script kind or a registered handler is enough to report the event, so the engine
    // can be called with handler id 0 for a node of a known script kind.
    if (m_scriptKind == kSGScriptKindNone && m_scriptHandler == 0) {
        return;
    }
    if (SGScriptEngine* engine = sharedScriptEngineSlot()->getScriptEngine()) {
        engine->executeEvent(m_scriptHandler, event, this);
    }
}

bool SGNode::init() {
    return true;
}

// Requires m_children to exist and index to be below its count; callers check both first.
SGNode* SGNode::childAt(unsigned int index) const {
    return static_cast<SGNode*>(m_children->objectAtIndex(index));
}

void SGNode::setZOrder(int z) {
    assignZOrder(z);
    // The parent assigns the z order a second time, but it also gives the node a fresh arrival
    // number and marks the list for sorting. Without a parent the stored value waits until
    // addChild(child) uses it.
    if (m_parent) {
        m_parent->reorderChild(this, z);
    }
}

void SGNode::assignZOrder(int z) {
    m_zOrder = z;
}

int SGNode::getZOrder() const {
    return m_zOrder;
}

void SGNode::setVertexZ(float vertexZ) {
    // No dirty flag is needed: transform() reads this value directly into the 4x4 matrix and the
    // cached 2D transform does not contain it.
    m_vertexZ = vertexZ;
}

float SGNode::getVertexZ() const {
    return m_vertexZ;
}

void SGNode::setScaleX(float scaleX) {
    m_scaleX = scaleX;
    // The two caches have separate flags because they are refreshed separately: reading the
    // forward transform clears only its own flag and leaves the inverse marked as stale.
    m_transformDirty = m_inverseDirty = true;
}

float SGNode::getScaleX() const {
    return m_scaleX;
}

void SGNode::setScaleY(float scaleY) {
    m_scaleY = scaleY;
    m_transformDirty = m_inverseDirty = true;
}

float SGNode::getScaleY() const {
    return m_scaleY;
}

void SGNode::setScale(float scale) {
    m_scaleX = m_scaleY = scale;
    m_transformDirty = m_inverseDirty = true;
}

float SGNode::getScale() const {
    return m_scaleX;
}

void SGNode::setPosition(const SGPoint& position) {
    m_position = position;
    m_transformDirty = m_inverseDirty = true;
}

const SGPoint& SGNode::getPosition() const {
    return m_position;
}

void SGNode::setPosition(float x, float y) {
    // The coordinate setters all funnel into the SGPoint overload, which is virtual, so a subclass
    // overriding that one sees each change of position.
    setPosition(SGPoint(x, y));
}

void SGNode::getPosition(float* x, float* y) const {
    // Either pointer may be null when the caller wants just one coordinate.
    if (x) {
        *x = m_position.x;
    }
    if (y) {
        *y = m_position.y;
    }
}

void SGNode::setPositionX(float x) {
    setPosition(SGPoint(x, m_position.y));
}

float SGNode::getPositionX() const {
    return m_position.x;
}

void SGNode::setPositionY(float y) {
    setPosition(SGPoint(m_position.x, y));
}

float SGNode::getPositionY() const {
    return m_position.y;
}

void SGNode::setSkewX(float skewX) {
    m_skewX = skewX;
    m_transformDirty = m_inverseDirty = true;
}

float SGNode::getSkewX() const {
    return m_skewX;
}

void SGNode::setSkewY(float skewY) {
    m_skewY = skewY;
    m_transformDirty = m_inverseDirty = true;
}

float SGNode::getSkewY() const {
    return m_skewY;
}

void SGNode::setAnchorPoint(const SGPoint& anchor) {
    if (anchor.equals(m_anchorPoint)) {
        return;
    }
    m_anchorPoint = anchor;
    // Keeps the anchor in points equal to the normalised anchor times the content size: (0.5, 0.5)
    // on a 100 x 50 node gives (50, 25). setContentSize maintains the same product from the other
    // side.
    m_anchorPointInPoints = SGPoint(anchor.x * m_contentSize.width, anchor.y * m_contentSize.height);
    m_transformDirty = m_inverseDirty = true;
}

const SGPoint& SGNode::getAnchorPoint() const {
    return m_anchorPoint;
}

const SGPoint& SGNode::getAnchorPointInPoints() const {
    return m_anchorPointInPoints;
}

void SGNode::setContentSize(const SGSize& size) {
    if (size.equals(m_contentSize)) {
        return;
    }
    m_contentSize = size;
    // The normalised anchor stays put while its position in points moves with the size, so the
    // transform changes even though position and scale do not.
    m_anchorPointInPoints = SGPoint(m_anchorPoint.x * size.width, m_anchorPoint.y * size.height);
    m_transformDirty = m_inverseDirty = true;
}

const SGSize& SGNode::getContentSize() const {
    return m_contentSize;
}

void SGNode::setVisible(bool visible) {
    m_visible = visible;
}

bool SGNode::isVisible() const {
    return m_visible;
}

bool SGNode::isShownUpTo(const SGNode* root) const {
    // The walk starts at this node and stops before root. Passing the node itself as root
    // therefore returns true without looking at its visibility.
    for (const SGNode* node = this; node != nullptr && node != root; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

void SGNode::setRotation(float rotation) {
    m_rotationX = m_rotationY = rotation;
    m_transformDirty = m_inverseDirty = true;
}

float SGNode::getRotation() const {
    return m_rotationX;
}

void SGNode::setRotationX(float rotationX) {
    m_rotationX = rotationX;
    m_transformDirty = m_inverseDirty = true;
}

float SGNode::getRotationX() const {
    return m_rotationX;
}

void SGNode::setRotationY(float rotationY) {
    m_rotationY = rotationY;
    m_transformDirty = m_inverseDirty = true;
}

float SGNode::getRotationY() const {
    return m_rotationY;
}

void SGNode::setOrderOfArrival(unsigned int order) {
    m_orderOfArrival = order;
}

unsigned int SGNode::getOrderOfArrival() const {
    return m_orderOfArrival;
}

void SGNode::setGLServerState(int state) {
    m_glServerState = state;
}

int SGNode::getGLServerState() const {
    return m_glServerState;
}

void SGNode::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == m_ignoreAnchorPointForPosition) {
        return;
    }
    m_ignoreAnchorPointForPosition = ignore;
    m_transformDirty = m_inverseDirty = true;
}

bool SGNode::isIgnoreAnchorPointForPosition() const {
    return m_ignoreAnchorPointForPosition;
}

void SGNode::addChild(SGNode* child) {
    assert(child && "SGNode::addChild: null child");
    if (!child) {
        return;
    }
    addChild(child, child->m_zOrder, child->m_tag);
}

void SGNode::addChild(SGNode* child, int z) {
    assert(child && "SGNode::addChild: null child");
    if (!child) {
        return;
    }
    addChild(child, z, child->m_tag);
}

void SGNode::addChild(SGNode* child, int z, int tag) {
    assert(child && "SGNode::addChild: null child");
    assert(!child->m_parent && "SGNode::addChild: the child already has a parent");
    if (!child) {
        return;
    }
    if (!m_children) {
        m_children = new SGArray();
        m_children->initWithCapacity(kChildrenCapacity);
    }
    // Appending can break the sorted order, as with a child of z -1 added behind one of z 0, so
    // the next visit has to sort.
    m_reorderChildDirty = true;
    m_children->addObject(child);
    child->assignZOrder(z);
    child->setTag(tag);
    child->setParent(this);
    // The counter only grows from one call to the next, so among siblings of equal z the later
    // addition sorts, and draws, after the earlier one.
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    // If this node is not running yet, the child gets these events later, when this node's own
    // onEnter and onEnterTransitionDidFinish pass over the children.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

SGArray* SGNode::getChildren() const {
    return m_children;
}

void SGNode::setParent(SGNode* parent) {
    m_parent = parent;
}

SGNode* SGNode::getParent() const {
    return m_parent;
}

void SGNode::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void SGNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) {
        m_parent->removeChild(this, cleanup);
    }
}

void SGNode::removeChild(SGNode* child) {
    removeChild(child, true);
}

void SGNode::removeChild(SGNode* child, bool cleanup) {
    if (!m_children || !child) {
        return;
    }
    // The membership test keeps a node belonging to another parent from being sent exit events and
    // losing its parent pointer here.
    if (m_children->containsObject(child)) {
        detachChild(child, cleanup);
    }
}

// Expects m_children to exist and contain child, which removeChild has checked. The exit events
// come first, while the child still has its parent, then the optional cleanup, then the unlinking.
// Without cleanup the child's actions and timers stay paused and resume if it is added to a
// running node again.
void SGNode::detachChild(SGNode* child, bool cleanup) {
    // The child's own notifications may remove it again; it stays alive until this returns.
    child->retain();
    if (m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
    m_children->removeObject(child, true);
    child->release();
}

void SGNode::removeChildByTag(int tag) {
    removeChildByTag(tag, true);
}

void SGNode::removeChildByTag(int tag, bool cleanup) {
    SGNode* child = getChildByTag(tag);
    if (child) {
        removeChild(child, cleanup);
    }
}

void SGNode::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void SGNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!m_children || m_children->count() == 0) {
        return;
    }
    for (unsigned int i = 0; i < m_children->count(); ++i) {
        SGNode* child = childAt(i);
        // Held across its own notifications, because a handler may remove the child from the array
        // in the middle of this step.
        child->retain();
        if (m_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->setParent(nullptr);
        child->release();
    }
    // The array is emptied only after the loop, so indexes stay stable during the walk unless a
    // notification itself changes the list.
    m_children->removeAllObjects();
}

void SGNode::reorderChild(SGNode* child, int z) {
    assert(child && "SGNode::reorderChild: null child");
    assert((!child || child->m_parent == this) && "SGNode::reorderChild: not a child of this node");
    if (!child) {
        return;
    }
    m_reorderChildDirty = true;
    // A fresh number moves the child behind siblings of equal z even when z is unchanged: with A
    // and B both at 0, reordering A to 0 gives B, A.
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->assignZOrder(z);
}

void SGNode::sortAllChildren() {
    if (!m_reorderChildDirty) {
        return;
    }
    if (m_children) {
        // An insertion sort directly on the array's storage. It only permutes pointers, so no
        // retain or release is needed, and a list that is already nearly in order takes few moves.
        // For z orders 0, 1, -1 the last child is lifted out, 1 and 0 each shift one place right,
        // and the result is -1, 0, 1.
        SGObject** items = m_children->data->items;
        const unsigned int count = m_children->count();
        for (unsigned int i = 1; i < count; ++i) {
            SGNode* moving = static_cast<SGNode*>(items[i]);
            unsigned int j = i;
            while (j > 0) {
                SGNode* before = static_cast<SGNode*>(items[j - 1]);
                // Strictly less on both keys: siblings equal in z and arrival are not swapped,
                // which is what makes the sort stable.
                bool after = moving->m_zOrder < before->m_zOrder ||
                             (moving->m_zOrder == before->m_zOrder &&
                              moving->m_orderOfArrival < before->m_orderOfArrival);
                if (!after) {
                    break;
                }
                items[j] = items[j - 1];
                --j;
            }
            items[j] = moving;
        }
    }
    m_reorderChildDirty = false;
}

SGObject* SGNode::getGrid() const {
    return m_grid;
}

void SGNode::setGrid(SGObject* grid) {
    assignRetained(m_grid, grid);
}

int SGNode::getTag() const {
    return m_tag;
}

void SGNode::setTag(int tag) {
    m_tag = tag;
}

void* SGNode::getUserData() const {
    return m_userData;
}

// A plain pointer that the node neither retains nor frees; its lifetime is the caller's concern,
// unlike the user object.
void SGNode::setUserData(void* data) {
    m_userData = data;
}

SGObject* SGNode::getUserObject() const {
    return m_userObject;
}

void SGNode::setUserObject(SGObject* object) {
    assignRetained(m_userObject, object);
}

SGGLProgram* SGNode::getShaderProgram() const {
    return m_shaderProgram;
}

void SGNode::setShaderProgram(SGGLProgram* program) {
    assignRetained(m_shaderProgram, program);
}

SGCamera* SGNode::getCamera() {
    if (!m_camera) {
        // The reference that comes with creation is the node's own, so there is no extra retain;
        // the destructor releases it.
        m_camera = new SGCamera();
    }
    return m_camera;
}

bool SGNode::isRunning() const {
    return m_running;
}

void SGNode::registerScriptHandler(int handler) {
    // The previous handler is handed back to the engine first; overwriting the id would leave it
    // registered with nobody to remove it.
    unregisterScriptHandler();
    m_scriptHandler = handler;
}

void SGNode::unregisterScriptHandler() {
    dropScriptHandler(m_scriptHandler);
}

void SGNode::onEnter() {
    // m_running is still false during this pass. A child added to this node by a handler here is
    // not entered by addChild; the loop reaches it instead, since the count is read again, so it
    // enters once.
    forEachChildHeld(m_children, &SGNode::onEnter);
    m_scheduler->resumeTarget(this);
    m_actionManager->resumeTarget(this);
    m_running = true;
    notifyScript("enter");
}

void SGNode::onEnterTransitionDidFinish() {
    forEachChildHeld(m_children, &SGNode::onEnterTransitionDidFinish);
    notifyScript("enterTransitionFinish");
}

void SGNode::onExit() {
    // The reverse of onEnter: this node stops running before its children are told, so a child's
    // exit handler already sees its parent as not running.
    m_scheduler->pauseTarget(this);
    m_actionManager->pauseTarget(this);
    m_running = false;
    notifyScript("exit");
    forEachChildHeld(m_children, &SGNode::onExit);
}

void SGNode::onExitTransitionDidStart() {
    forEachChildHeld(m_children, &SGNode::onExitTransitionDidStart);
    notifyScript("exitTransitionStart");
}

void SGNode::cleanup() {
    // Actions and timers are removed, not paused, so a later onEnter has nothing of them to
    // resume. The script hears of it before the children are cleaned up.
    stopAllActions();
    unscheduleAllSelectors();
    notifyScript("cleanup");
    forEachChildHeld(m_children, &SGNode::cleanup);
}

void SGNode::draw() {}

namespace {

// Visits under way; the outermost one draws what its subtree left in the merged run.
int g_visitDepth = 0;

} // namespace

bool SGNode::isVisiting() {
    return g_visitDepth > 0;
}

void SGNode::visit() {
    // Hides the whole subtree, not just this node. Returning before the depth is raised and the
    // matrix pushed keeps both balanced.
    if (!m_visible) {
        return;
    }
    ++g_visitDepth;
    matrixStackPush();
    transform();
    if (m_children && m_children->count() > 0) {
        // The loops below rely on sorted order: the first one stops at the first child with z >=
        // 0, and the second continues from that same index. With z orders -1, 0, 2 the sequence is
        // child -1, this node, child 0, child 2.
        sortAllChildren();
        unsigned int i = 0;
        // A child may remove itself or a sibling while it is visited: each is held for its visit.
        for (; i < m_children->count(); ++i) {
            SGNode* child = childAt(i);
            if (child->m_zOrder >= 0) {
                break;
            }
            child->retain();
            child->visit();
            child->release();
        }
        draw();
        for (; i < m_children->count(); ++i) {
            SGNode* child = childAt(i);
            child->retain();
            child->visit();
            child->release();
        }
    } else {
        draw();
    }
    // Numbers from the counter start at 1, so a child added or reordered after this visit sorts
    // behind visited siblings of equal z, whose mutual order the stable sort preserves.
    m_orderOfArrival = 0;
    matrixStackPop();
    // Nested visits leave their quads pending, so a run can continue across siblings and parents;
    // only the return to depth 0 draws the rest.
    if (--g_visitDepth == 0) {
        flushMergedQuads();
    }
}

void SGNode::setActionManager(SGActionManager* actionManager) {
    if (actionManager == m_actionManager) {
        return;
    }
    // Must happen before the reference is swapped, as releasing the old manager may destroy it.
    // The actions are dropped, not carried over to the new manager.
    if (m_actionManager) {
        m_actionManager->removeAllActionsFromTarget(this);
    }
    assignRetained(m_actionManager, actionManager);
}

SGActionManager* SGNode::getActionManager() const {
    return m_actionManager;
}

void SGNode::setScheduler(SGScheduler* scheduler) {
    if (scheduler == m_scheduler) {
        return;
    }
    // Timers and updates do not follow the node to the new scheduler; whoever swaps it has to
    // schedule them again.
    if (m_scheduler) {
        m_scheduler->unscheduleAllForTarget(this);
    }
    assignRetained(m_scheduler, scheduler);
}

SGScheduler* SGNode::getScheduler() const {
    return m_scheduler;
}

void SGNode::updateTransform() {
    if (m_children) {
        for (unsigned int i = 0; i < m_children->count(); ++i) {
            childAt(i)->updateTransform();
        }
    }
}

// Builds the matrix so that a local point is shifted by the anchor, skewed, scaled, rotated and
// then moved to the position. Without skew the anchor shift is folded into the translation; with
// skew it needs its own step.
SGAffineTransform SGNode::nodeToParentTransform() {
    if (!m_transformDirty) {
        return m_transform;
    }
    float x = m_position.x;
    float y = m_position.y;
    // Adding the anchor here offsets the subtraction further down. At scale 1 without rotation,
    // position 200 and anchor 50 give 200 + 50 - 50, so the node's origin lands on the position.
    if (m_ignoreAnchorPointForPosition) {
        x += m_anchorPointInPoints.x;
        y += m_anchorPointInPoints.y;
    }
    float cx = 1.0f;
    float sx = 0.0f;
    float cy = 1.0f;
    float sy = 0.0f;
    if (m_rotationX != 0.0f || m_rotationY != 0.0f) {
        // The angles are negated because positive rotation is clockwise while the matrix formula
        // turns counterclockwise with y pointing up. At 90 degrees cos is about 0 and sin is -1,
        // which sends local (1, 0) to (0, -1). rotationY turns the local x axis and rotationX the
        // local y axis, so unequal values shear the node.
        const float rx = -m_rotationX * kDegreesToRadians;
        const float ry = -m_rotationY * kDegreesToRadians;
        cx = std::cos(rx);
        sx = std::sin(rx);
        cy = std::cos(ry);
        sy = std::sin(ry);
    }
    const bool needsSkew = m_skewX != 0.0f || m_skewY != 0.0f;
    const float ax = m_anchorPointInPoints.x;
    const float ay = m_anchorPointInPoints.y;
    const bool hasAnchor = !m_anchorPointInPoints.equals(SGPoint(0.0f, 0.0f));
    if (!needsSkew && hasAnchor) {
        // Subtracts the scaled and rotated anchor so that the anchor, not the origin, lands on the
        // position. For position (200, 100), anchor (50, 25) and scale 2 the origin goes to (100,
        // 50), and the anchor comes out at 100 + 50 * 2 = 200 and 50 + 25 * 2 = 100.
        x += -cy * ax * m_scaleX + sx * ay * m_scaleY;
        y += -sy * ax * m_scaleX - cx * ay * m_scaleY;
    }
    m_transform = affineTransformMake(cy * m_scaleX, sy * m_scaleX, -sx * m_scaleY, cx * m_scaleY, x, y);
    if (needsSkew) {
        SGAffineTransform skew = affineTransformMake(1.0f, std::tan(m_skewY * kDegreesToRadians),
                                                     std::tan(m_skewX * kDegreesToRadians), 1.0f, 0.0f, 0.0f);
        // The first operand is applied first, so the skew acts on local points before scale and
        // rotation.
        m_transform = affineTransformConcat(skew, m_transform);
        if (hasAnchor) {
            // This translation acts before the skew, so the skew pivots on the anchor; the
            // shortcut above leaves the skew out of its sum and would misplace the node.
            m_transform = affineTransformTranslate(m_transform, -ax, -ay);
        }
    }
    if (m_additionalTransformDirty) {
        m_transform = affineTransformConcat(m_transform, m_additionalTransform);
        // The extra transform stays in the cached matrix until the next recomputation, which
        // leaves it out unless setAdditionalTransform has been called again.
        m_additionalTransformDirty = false;
    }
    m_transformDirty = false;
    return m_transform;
}

SGAffineTransform SGNode::parentToNodeTransform() {
    if (m_inverseDirty) {
        // Going through nodeToParentTransform refreshes the forward matrix first when it is stale,
        // so the inverse is never taken from old values.
        m_inverse = affineTransformInvert(nodeToParentTransform());
        m_inverseDirty = false;
    }
    return m_inverse;
}

SGAffineTransform SGNode::nodeToWorldTransform() {
    SGAffineTransform t = nodeToParentTransform();
    // Parents are applied from the nearest outwards. With unscaled, unrotated nodes and zero
    // anchors, a node at (10, 5) in a parent at (100, 0) maps its origin to (110, 5).
    for (SGNode* p = m_parent; p; p = p->m_parent) {
        t = affineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

SGAffineTransform SGNode::worldToNodeTransform() {
    // Inverted anew on each call: a cached result would go stale when an ancestor moves, and the
    // dirty flags cover only the node itself.
    return affineTransformInvert(nodeToWorldTransform());
}

unsigned int SGNode::getChildrenCount() const {
    return m_children ? m_children->count() : 0;
}

SGNode* SGNode::getChildByTag(int tag) const {
    if (!m_children) {
        return nullptr;
    }
    for (unsigned int i = 0; i < m_children->count(); ++i) {
        SGNode* child = childAt(i);
        // A node's tag starts at -1, so searching for -1 finds the first child whose tag was never
        // set.
        if (child->m_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

SGAction* SGNode::runAction(SGAction* action) {
    assert(action && "SGNode::runAction: null action");
    // Added paused when the node is off stage; onEnter resumes the action manager's target, so the
    // action starts progressing then.
    m_actionManager->addAction(action, this, !m_running);
    return action;
}

SGAction* SGNode::getActionByTag(int tag) const {
    return m_actionManager->getActionByTag(tag, const_cast<SGNode*>(this));
}

void SGNode::stopAllActions() {
    m_actionManager->removeAllActionsFromTarget(this);
}

void SGNode::schedule(SGTimerSelector selector) {
    schedule(selector, 0.0f, kSGRepeatForever, 0.0f);
}

void SGNode::schedule(SGTimerSelector selector, float interval, unsigned int repeat, float delay) {
    // The last argument starts the timer paused while the node is not running, and onEnter resumes
    // it.
    m_scheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_running);
}

void SGNode::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void SGNode::scheduleUpdateWithPriority(int priority) {
    m_scheduler->scheduleUpdateForTarget(this, priority, !m_running);
}

void SGNode::unscheduleUpdate() {
    m_scheduler->unscheduleUpdateForTarget(this);
    dropScriptHandler(m_updateScriptHandler);
}

void SGNode::unscheduleAllSelectors() {
    m_scheduler->unscheduleAllForTarget(this);
}

void SGNode::setAdditionalTransform(const SGAffineTransform& transform) {
    m_additionalTransform = transform;
    m_transformDirty = true;
    m_additionalTransformDirty = true;
    // The cached inverse must follow the transform it inverts.
    m_inverseDirty = true;
}

SGPoint SGNode::convertToNodeSpace(const SGPoint& worldPoint) {
    return pointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

SGPoint SGNode::convertToWorldSpace(const SGPoint& nodePoint) {
    return pointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

void SGNode::transform() {
    const SGAffineTransform t = nodeToParentTransform();
    Mat4 m;
    Mat4::identity(&m);
    // Places the 2D matrix into a column-major 4x4: a, b and c, d fill the first two columns, and
    // the translation sits in elements 12 to 14 with vertexZ as its z part.
    m.mat[0] = t.a;
    m.mat[1] = t.b;
    m.mat[4] = t.c;
    m.mat[5] = t.d;
    m.mat[12] = t.tx;
    m.mat[13] = t.ty;
    m.mat[14] = m_vertexZ;
    matrixStackMultiply(&m);
    // A grid never exists here, so a camera always applies.
    if (m_camera) {
        const bool hasAnchor = !m_anchorPointInPoints.equals(SGPoint(0.0f, 0.0f));
        // Moving to the anchor and back makes the camera's view pivot on the anchor point instead
        // of the node's origin.
        if (hasAnchor) {
            matrixStackTranslate(m_anchorPointInPoints.x, m_anchorPointInPoints.y, 0.0f);
        }
        m_camera->locate();
        if (hasAnchor) {
            matrixStackTranslate(-m_anchorPointInPoints.x, -m_anchorPointInPoints.y, 0.0f);
        }
    }
}

void SGNode::transformAncestors() {
    if (m_parent) {
        // Recursing before multiplying puts the root's matrix on the stack first, the order visit
        // produces. This node's own transform is not included.
        m_parent->transformAncestors();
        m_parent->transform();
    }
}

bool SGNode::addComponent(SGComponent* component) {
    return m_componentContainer->add(component);
}

bool SGNode::removeComponent(const char* name) {
    return m_componentContainer->remove(name);
}

void SGNode::removeAllComponents() {
    m_componentContainer->removeAll();
}

} // namespace sg
