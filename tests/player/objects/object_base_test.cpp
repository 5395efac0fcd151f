/*
 * Tests the base game object on bare nodes, without a scene: state changes, child removal, view
 * culling, boxes, component copying and world z-order. Objects come from a helper that leaves them
 * to the autorelease pool, and a probe component attached to them records the calls it gets.
 * Mostly a test sets up a small node tree, calls update or a query directly, then compares the
 * result with values worked out by hand. The fixture clears the shared model store before a test
 * and resets the static hooks after it.
 */
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <functional>
#include <memory>
#include <vector>

#include "description/models/objects/KXModelObject.h"
#include "description/store/KXModelController.h"
#include "engine/director/SGDirector.h"
#include "player/objects/KXComponent.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPViewMargins.h"

namespace {

// Counts what its object tells it; can run a hook in its update.
class ProbeComponent : public KXComponent {
public:
    // Without a vector, state changes go unrecorded and the probe only counts updates and notes
    // copied activity.
    explicit ProbeComponent(std::vector<int>* states = nullptr)
        : m_states(states)
    {
    }
    void update(float) override
    {
        ++updates;
        if (onUpdate) {
            onUpdate();
        }
    }
    void stateChanged() override
    {
        // Reads the state back from the owner, so the vector shows what the object already reports
        // at the moment of the call.
        if (m_states) {
            m_states->push_back(owner()->getState());
        }
    }
    void receiveCopiedActivity(bool active) override
    {
        // The flag separates a component reached by the copy from one that merely has the same
        // activity. The override must call setActive itself, or the copied value would be lost.
        copied = true;
        setActive(active);
    }
    int updates = 0;
    bool copied = false;
    std::function<void()> onUpdate;

private:
    std::vector<int>* m_states;
};

KXPObject* newObject()
{
    auto* object = new KXPObject(KXModelObject::create());
    // The pool takes over the reference from new, so tests release only what they retain
    // themselves.
    object->autorelease();
    return object;
}

class ObjectBaseTest : public ::testing::Test {
protected:
    void SetUp() override { KXModelController::shared()->clear(); }
    void TearDown() override
    {
        // Both hooks are static and would otherwise carry over into the next test. TearDown also
        // runs when an ASSERT leaves a test early.
        KXPViewMargins::setSource(nullptr);
        KXPObject::setCameraLayerTest(nullptr);
    }
};

TEST_F(ObjectBaseTest, PendingStateIsAppliedOnceThroughSetState)
{
    std::vector<int> states;
    KXPObject* object = newObject();
    object->addComponent(new ProbeComponent(&states));
    object->requestState(KXPObjectStateDying);
    EXPECT_EQ(object->getState(), KXPObjectStateIdle);
    object->update(0.1f);
    // The second update shows that the request is used up: the probe counts two updates but
    // records a single state change, and the pending state is back at -1.
    object->update(0.1f);
    EXPECT_EQ(object->getState(), KXPObjectStateDying);
    EXPECT_EQ(states, std::vector<int>{KXPObjectStateDying});
    EXPECT_EQ(object->pendingState(), -1);
    EXPECT_EQ(static_cast<ProbeComponent*>(object->components()[0])->updates, 2);
}

TEST_F(ObjectBaseTest, RemovedChildrenGoAfterTheirLastUpdate)
{
    KXPObject* parent = newObject();
    KXPObject* first = newObject();
    KXPObject* second = newObject();
    auto* firstProbe = new ProbeComponent();
    first->addComponent(firstProbe);
    // The later sibling removes the earlier one during its own update.
    auto* secondProbe = new ProbeComponent();
    // Children update in the order they were added, so first has already had its turn when this
    // runs. It is therefore still a child after the first pass and leaves in the second.
    secondProbe->onUpdate = [first] { first->setState(KXPObjectStateRemoved); };
    second->addComponent(secondProbe);
    parent->addChild(first);
    parent->addChild(second);
    // The hook holds a plain pointer and runs again in the second pass, so the test keeps its own
    // reference to first until the end.
    first->retain();

    parent->update(0.0f);
    EXPECT_EQ(parent->getChildrenCount(), 2u) << "state 5 reached after its update: kept this frame";
    parent->update(0.0f);
    EXPECT_EQ(firstProbe->updates, 2) << "updated once more in the frame it is removed";
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(first->getParent(), nullptr);
    first->release();
}

TEST_F(ObjectBaseTest, VisibilityFollowsTaggedChildWorldLayerAndCameraRectangle)
{
    // Without a world layer an object is always in view.
    KXPObject* object = newObject();
    object->setPosition(sg::SGPoint(1e6f, 1e6f));
    object->setVisible(false);
    object->update(0.0f);
    EXPECT_TRUE(object->isVisible());

    // The last child with a positive tag decides, wherever the object is.
    sg::SGNode* tagged = new sg::SGNode();
    tagged->autorelease();
    tagged->setTag(1);
    sg::SGNode* lastTagged = new sg::SGNode();
    lastTagged->autorelease();
    lastTagged->setTag(4);
    lastTagged->setVisible(false);
    object->addChild(tagged);
    object->addChild(lastTagged);
    EXPECT_FALSE(object->isInView());
    lastTagged->setVisible(true);
    tagged->setVisible(false);
    EXPECT_TRUE(object->isInView());

    // The camera rectangle: origin (-L.x - B - O.x, -L.y - S - O.y), window plus the margins.
    KXPViewMargins::setSource([] {
        KXPViewMargins margins;
        margins.back = 10.0f;
        margins.sides = 20.0f;
        margins.originOffset = sg::SGPoint(5.0f, 0.0f);
        return margins;
    });
    const sg::SGSize window = sg::SGDirector::sharedDirector()->getWinSize();
    sg::SGNode* layer = new sg::SGNode();
    layer->autorelease();
    layer->setPosition(sg::SGPoint(-100.0f, 0.0f));
    // With the layer at x = -100 the left edge is 100 - 10 - 5 = 85. The lower edge is 0 - 20 - 0
    // = -20.
    const float left = 100.0f - 10.0f - 5.0f;
    const float right = left + window.width + 20.0f;
    const struct {
        float x;
        float y;
        bool inView;
    } cases[] = {
        {left - 50.0f, 0.0f, true},  // box edge touches the rectangle
        {left - 50.5f, 0.0f, false},
        {right + 50.0f, 0.0f, true},
        {right + 51.0f, 0.0f, false},
        {left, -20.0f - 50.0f, true},
        {left, -20.0f - 51.0f, false},
    };
    for (const auto& c : cases) {
        KXPObject* placed = newObject();
        placed->setWorldLayer(layer);
        layer->addChild(placed);
        placed->setPosition(sg::SGPoint(c.x, c.y));
        placed->update(0.0f);
        EXPECT_EQ(placed->isVisible(), c.inView) << c.x << ", " << c.y;
    }
}

TEST_F(ObjectBaseTest, BoundingBoxAddsTheParentUnlessItIsTheWorldLayer)
{
    sg::SGNode* layer = new sg::SGNode();
    layer->autorelease();
    layer->setPosition(sg::SGPoint(1000.0f, 1000.0f));
    KXPObject* parent = newObject();
    parent->setPosition(sg::SGPoint(30.0f, 40.0f));
    KXPObject* child = newObject();
    child->setPosition(sg::SGPoint(5.0f, 5.0f));
    child->setWorldLayer(layer);
    parent->setWorldLayer(layer);
    layer->addChild(parent);
    parent->addChild(child);
    // The child's centre is 5 + 30 = 35 and 5 + 40 = 45; less half the size of 100 that gives -15
    // and -5. The layer's 1000 must not show up in either box.
    EXPECT_TRUE(child->boundingBox().equals(sg::SGRect(-15.0f, -5.0f, 100.0f, 100.0f)));
    EXPECT_TRUE(parent->boundingBox().equals(sg::SGRect(-20.0f, -10.0f, 100.0f, 100.0f)));
}

TEST_F(ObjectBaseTest, BodyBoxIsTheFirstFixtureBoxInMetres)
{
    KXPObject* object = newObject();
    EXPECT_TRUE(object->getBodyAABB().equals(sg::SGRect()));

    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef definition;
    definition.position.Set(2.0f, 3.0f);
    b2Body* body = world.CreateBody(&definition);
    object->setBody(body);
    EXPECT_TRUE(object->getBodyAABB().equals(sg::SGRect())) << "no fixture yet";
    b2PolygonShape box;
    box.SetAsBox(1.0f, 0.5f);
    body->CreateFixture(&box, 1.0f);
    const sg::SGRect aabb = object->getBodyAABB();
    // The body at (2, 3) with half sizes 1 and 0.5 spans (1, 2.5) to (3, 3.5). The size fields
    // carry the upper corner, not width and height. The tolerance leaves room for the thin skin
    // Box2D adds around polygons.
    EXPECT_NEAR(aabb.origin.x, 1.0f, 0.02f);
    EXPECT_NEAR(aabb.origin.y, 2.5f, 0.02f);
    EXPECT_NEAR(aabb.size.width, 3.0f, 0.02f) << "upper x";
    EXPECT_NEAR(aabb.size.height, 3.5f, 0.02f) << "upper y";
    // The world is a local and frees its bodies when the test returns, while the object may live
    // on in the pool, so the pointer is dropped first.
    object->setBody(nullptr);
}

TEST_F(ObjectBaseTest, ComponentActivityCopiesInOrder)
{
    KXPObject* source = newObject();
    KXPObject* copy = newObject();
    for (bool active : {false, true, false}) {
        auto* component = new ProbeComponent();
        component->setActive(active);
        source->addComponent(component);
        copy->addComponent(new ProbeComponent());
    }
    // A fourth component with no counterpart in the source, to test lists of unequal length.
    copy->addComponent(new ProbeComponent());
    copy->copyComponentActivity(*source);
    const std::vector<KXComponent*> components = copy->components();
    ASSERT_EQ(components.size(), 4u);
    EXPECT_FALSE(components[0]->isActive());
    EXPECT_TRUE(components[1]->isActive());
    EXPECT_FALSE(components[2]->isActive());
    EXPECT_TRUE(static_cast<ProbeComponent*>(components[0])->copied);
    EXPECT_FALSE(static_cast<ProbeComponent*>(components[3])->copied) << "beyond the other's count: left alone";
    EXPECT_EQ(copy->findHealth(), nullptr);
}

TEST_F(ObjectBaseTest, WorldZOrderIsTheOutermostObjectsUnderTheCamera)
{
    sg::SGNode* camera = new sg::SGNode();
    camera->autorelease();
    KXPObject* outer = newObject();
    KXPObject* inner = newObject();
    outer->setWorldLayer(camera);
    camera->addChild(outer, 12);
    outer->addChild(inner, 3);
    // The inner object's own 3 is ignored: the result is the order its outermost ancestor has
    // under the camera.
    EXPECT_EQ(inner->worldZOrder(), 12);
    EXPECT_EQ(outer->worldZOrder(), 12);

    sg::SGNode* elsewhere = new sg::SGNode();
    elsewhere->autorelease();
    outer->removeFromParentAndCleanup(false);
    elsewhere->addChild(outer, 12);
    // The outer object still has the camera as its world layer but now hangs under another node,
    // so its 12 no longer counts and the result falls back to 0.
    EXPECT_EQ(inner->worldZOrder(), 0);
    outer->removeFromParentAndCleanup(false);
    EXPECT_EQ(inner->worldZOrder(), 0) << "no parent at the top";
}

} // namespace
