/*
 * Runs one frame of a live object: the requested state first, then the components, then the
 * children, then the removal of finished children and last the visibility test. State and
 * placement changes are passed on to the components, which act for this object. The view test
 * compares the bounding box with a camera rectangle derived from the world layer's position. The
 * camera-layer test is one function shared by all objects and serves the climb that finds an
 * object's z order in the world.
 */
#include "player/objects/KXPObject.h"

#include <box2d/box2d.h>

#include "description/models/objects/KXBaseModelObject.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "player/objects/KXComponent.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPViewMargins.h"

namespace {

KXPObject::CameraLayerTest g_cameraLayerTest = nullptr;

} // namespace

KXPObject::KXPObject(const std::shared_ptr<KXBaseModelObject>& model)
    : m_model(model)
{
}

KXPObject::~KXPObject()
{
    // Components go first, while the model and the owner's base fields still exist; parts that
    // belong to a subclass are already destroyed here.
    for (KXComponent* component : m_components) {
        delete component;
    }
    m_components.clear();
    m_model.reset();
}

void KXPObject::update(float dt)
{
    if (m_pendingState != -1) {
        const int state = m_pendingState;
        // Cleared before the call, so a state requested by a component inside setState waits for
        // the next update instead of being wiped.
        m_pendingState = -1;
        setState(state);
    }
    // A component must not add another one to this object from its update: the push may reallocate
    // the list being walked.
    for (KXComponent* component : m_components) {
        component->update(dt);
    }
    // Children may be added or removed by a child's update: the count is read again every time.
    std::vector<KXPObject*> removed;
    for (unsigned int i = 0; i < getChildrenCount(); ++i) {
        auto* child = static_cast<sg::SGNode*>(m_children->objectAtIndex(i));
        if (advancesChild(child)) {
            child->update(dt);
        }
        auto* object = dynamic_cast<KXPObject*>(child);
        // Removal waits until the loop ends; taking out child 2 at once would move child 3 to its
        // index and the loop would skip it.
        if (object && object->getState() == KXPObjectStateRemoved) {
            // Held until removed: a later sibling's update may take it out of this node first.
            object->retain();
            removed.push_back(object);
        }
    }
    for (KXPObject* object : removed) {
        removeChild(object, true);
        object->release();
    }
    // Last, because the children's updates can change the visibility or position that decides it.
    setVisible(isInView());
}

bool KXPObject::advancesChild(const sg::SGNode* child) const
{
    (void)child;
    return true;
}

void KXPObject::transformChanged()
{
    for (KXComponent* component : m_components) {
        component->objectTransformChanged();
    }
}

void KXPObject::reset() {}

void KXPObject::setState(int state)
{
    m_state = state;
    for (KXComponent* component : m_components) {
        component->stateChanged();
    }
}

sg::SGRect KXPObject::boundingBox()
{
    sg::SGPoint centre = getPosition();
    if (m_parent && m_parent != m_worldLayer) {
        // One parent level is added: a parent at (200, 0) and an object at (30, 40) give a box
        // from (180, -10) to (280, 90).
        centre = centre + m_parent->getPosition();
    }
    return sg::SGRect(centre.x - 50.0f, centre.y - 50.0f, 100.0f, 100.0f);
}

void KXPObject::wakeUp()
{
    m_awake = true;
}

sg::SGRect KXPObject::getBodyAABB()
{
    if (!m_body) {
        return sg::SGRect();
    }
    b2Fixture* fixture = m_body->GetFixtureList();
    // Fixtures have proxies only while their body is enabled.
    if (!fixture || !m_body->IsEnabled()) {
        return sg::SGRect();
    }
    const b2AABB& box = fixture->GetAABB(0);
    // The size fields carry the upper corner, not a size: corners (2, 3) and (5, 7) give width 5
    // and height 7.
    return sg::SGRect(box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.upperBound.y);
}

void KXPObject::setSpawning(bool spawning)
{
    m_spawning = spawning;
}

void KXPObject::setWorldLayer(sg::SGNode* layer)
{
    m_worldLayer = layer;
}

void KXPObject::setType(int type)
{
    m_type = type;
}

void KXPObject::setOpacityFactor(float factor)
{
    m_opacityFactor = factor;
}

bool KXPObject::isInView()
{
    sg::SGNode* decider = nullptr;
    for (unsigned int i = 0; i < getChildrenCount(); ++i) {
        auto* child = static_cast<sg::SGNode*>(m_children->objectAtIndex(i));
        if (child->getTag() >= 1) {
            // No break: a later tagged child overrides an earlier one.
            decider = child;
        }
    }
    if (decider) {
        return decider->isVisible();
    }
    return boundingBoxInView();
}

bool KXPObject::boundingBoxInView()
{
    if (!m_worldLayer) {
        return true;
    }
    const KXPViewMargins margins = KXPViewMargins::current();
    const sg::SGPoint layer = m_worldLayer->getPosition();
    const sg::SGSize window = sg::SGDirector::sharedDirector()->getWinSize();
    // The layer moves against the camera, hence the minus signs. With layer x -500, back margin
    // 100, no offset and a window 480 wide, the rectangle starts at 400 and is 680 wide, so it
    // ends at 1080.
    const sg::SGRect camera(-layer.x - margins.back - margins.originOffset.x,
                            -layer.y - margins.sides - margins.originOffset.y, window.width + 2.0f * margins.back,
                            window.height + 2.0f * margins.sides);
    return camera.intersectsRect(boundingBox());
}

bool KXPObject::castsShadow()
{
    return false;
}

void KXPObject::setActive(bool active)
{
    m_active = active;
}

void KXPObject::addComponent(KXComponent* component)
{
    if (!component) {
        return;
    }
    component->setOwner(this);
    m_components.push_back(component);
}

void KXPObject::copyComponentActivity(const KXPObject& other)
{
    std::vector<bool> activity;
    for (KXComponent* component : other.m_components) {
        activity.push_back(component->isActive());
    }
    for (std::size_t j = 0; j < m_components.size() && j < activity.size(); ++j) {
        m_components[j]->receiveCopiedActivity(activity[j]);
    }
}

KXComponentHealth* KXPObject::findHealth() const
{
    for (KXComponent* component : m_components) {
        if (KXComponentHealth* health = component->asHealth()) {
            return health;
        }
    }
    return nullptr;
}

int KXPObject::worldZOrder()
{
    KXPObject* outermost = this;
    sg::SGNode* parent = m_parent;
    // The cast fails on null and on any other node type, so the climb stops at the first parent
    // that is not a runtime object.
    while (auto* object = dynamic_cast<KXPObject*>(parent)) {
        outermost = object;
        parent = object->getParent();
    }
    if (!parent) {
        return 0;
    }
    if (auto* animation = dynamic_cast<KXPAnimationObject*>(parent)) {
        return animation->worldZOrder();
    }
    // The outermost object's world layer is used, since that object is the direct child of the
    // parent being tested.
    if (isCameraLayer(parent, outermost->worldLayer())) {
        return outermost->getZOrder();
    }
    return 0;
}

void KXPObject::setCameraLayerTest(CameraLayerTest test)
{
    g_cameraLayerTest = test;
}

KXPObject::CameraLayerTest KXPObject::cameraLayerTest()
{
    return g_cameraLayerTest;
}

bool KXPObject::isCameraLayer(const sg::SGNode* node, const sg::SGNode* worldLayer)
{
    if (!node) {
        return false;
    }
    // An installed test decides alone; the world layer is then ignored.
    if (g_cameraLayerTest) {
        return g_cameraLayerTest(node);
    }
    return node == worldLayer;
}
