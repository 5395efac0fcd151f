/*
 * Pins down the behaviour of the scene node: drawing order, transforms and their caching, stage
 * events, child removal, and the references held by timers and actions. A logging node subclass
 * records its callbacks in a shared log and can run a hook from them, which lets a test change the
 * tree in the middle of a visit or an update. Frames are stepped by hand through the shared
 * director's scheduler, so a node left scheduled would carry over into later tests. Many checks
 * read reference counts, and these rely on knowing who owns what: the fixture, the parent, the
 * scheduler or a running action.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/actions/SGActionInterval.h"
#include "engine/actions/SGActionManager.h"
#include "engine/base/SGArray.h"
#include "engine/nodes/SGCamera.h"
#include "engine/director/SGDirector.h"
#include "engine/nodes/SGNode.h"
#include "engine/base/SGPoolManager.h"
#include "engine/scheduling/SGScheduler.h"
#include "engine/scheduling/SGScriptEngine.h"
#include "engine/scheduling/SGScriptEngineSlot.h"

using sg::SGAffineTransform;
using sg::SGNode;
using sg::SGPoint;
using sg::SGSize;

namespace {

// A node that logs its drawing and stage events and can run a hook from them.
class Probe : public SGNode {
public:
    Probe(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}

    void draw() override {
        m_log->push_back(m_name);
        if (onDraw) {
            onDraw();
        }
    }
    void onEnter() override {
        // The base call comes first and enters the children, so their lines are logged ahead of
        // this node's.
        SGNode::onEnter();
        m_log->push_back("enter " + m_name);
        if (onEnterHook) {
            onEnterHook();
        }
    }
    void onEnterTransitionDidFinish() override {
        // Logged before the base call passes the event down, so parents appear ahead of their
        // children here, unlike in onEnter.
        m_log->push_back("finish " + m_name);
        SGNode::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log->push_back("start " + m_name);
        SGNode::onExitTransitionDidStart();
    }
    void onExit() override {
        // Logged before the base call, so a parent's exit line precedes those of its children.
        m_log->push_back("exit " + m_name);
        SGNode::onExit();
        // Runs after the base call, when this node and its children have already left.
        if (onExitHook) {
            onExitHook();
        }
    }
    void cleanup() override {
        m_log->push_back("cleanup " + m_name);
        SGNode::cleanup();
    }
    void update(float dt) override {
        m_log->push_back("update " + m_name);
        SGNode::update(dt);
        // The hook comes last because it may remove this node from its parent, leaving nothing of
        // the node to be used afterwards.
        if (onUpdate) {
            onUpdate();
        }
    }
    // Target for a timer selector; the elapsed time is not recorded.
    void tick(float) {
        m_log->push_back("tick " + m_name);
    }

    std::function<void()> onDraw;
    std::function<void()> onEnterHook;
    std::function<void()> onExitHook;
    std::function<void()> onUpdate;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// Progress of a 1-second action, recorded.
class Mover : public sg::SGActionInterval {
public:
    // With a duration of one second, progress equals the elapsed seconds: 0.5 seconds in gives
    // 0.5.
    Mover() { initWithDuration(1.0f); }
    void update(float progress) override { seen.push_back(progress); }
    std::vector<float> seen;
};

// Compares field by field with a tolerance, since sines and cosines of right angles are not exact
// in floats. The translation gets a wider one because its values are larger.
void expectTransform(const SGAffineTransform& t, const SGAffineTransform& e) {
    EXPECT_NEAR(t.a, e.a, 1e-5f);
    EXPECT_NEAR(t.b, e.b, 1e-5f);
    EXPECT_NEAR(t.c, e.c, 1e-5f);
    EXPECT_NEAR(t.d, e.d, 1e-5f);
    EXPECT_NEAR(t.tx, e.tx, 1e-4f);
    EXPECT_NEAR(t.ty, e.ty, 1e-4f);
}

class NodeTest : public ::testing::Test {
protected:
    // Gives back the references taken by make. Nodes built by child are not in the list, as their
    // parent releases them.
    ~NodeTest() override {
        for (SGNode* n : owned) {
            n->release();
        }
        sg::SGPoolManager::sharedPoolManager()->pop();
    }
    // A node owned by the test.
    Probe* make(const std::string& name) {
        auto* p = new Probe(name, &log);
        owned.push_back(p);
        return p;
    }
    // A node owned only by its new parent.
    Probe* child(SGNode* parent, const std::string& name, int z = 0, int tag = -1) {
        // The parent retains the node in addChild, so releasing here leaves it as the sole owner.
        // The returned pointer dangles once the parent drops the child, unless the caller retains
        // it first.
        auto* p = new Probe(name, &log);
        parent->addChild(p, z, tag);
        p->release();
        return p;
    }
    void frame(float dt) { sg::SGDirector::sharedDirector()->getScheduler()->update(dt); }

    std::vector<std::string> log;
    std::vector<SGNode*> owned;
};

} // namespace

TEST_F(NodeTest, VisitDrawsByZOrderThenArrival) {
    struct Case {
        const char* name;
        std::vector<int> zOrders;
        std::vector<std::string> drawn;
    };
    // Children with a negative z are drawn before the parent, the others after it, and equal
    // values keep the order of adding. In the mixed case c1 and c2 (-3) come first, then P, c3
    // (0), c4 (2) and c0 (5).
    const Case cases[] = {
        {"0, -1, 0", {0, -1, 0}, {"c1", "P", "c0", "c2"}},
        {"mixed", {5, -3, -3, 0, 2}, {"c1", "c2", "P", "c3", "c4", "c0"}},
        {"only negative", {-1, -2}, {"c1", "c0", "P"}},
        {"none", {}, {"P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Probe* parent = make("P");
        for (size_t i = 0; i < c.zOrders.size(); ++i) {
            child(parent, "c" + std::to_string(i), c.zOrders[i]);
        }
        parent->visit();
        EXPECT_EQ(log, c.drawn);
    }
}

TEST_F(NodeTest, ReorderedOrNewChildGoesBehindSiblingsAlreadyDrawn) {
    Probe* parent = make("P");
    Probe* a = child(parent, "a");
    child(parent, "b");
    child(parent, "c");
    parent->visit();
    // A visit resets the arrival number of a drawn node to 0, so anything added or reordered later
    // gets a larger number and sorts behind it at the same z.
    EXPECT_EQ(a->getOrderOfArrival(), 0u);
    log.clear();
    // The z stays 0, yet the call still gives the child a fresh arrival number, which moves it
    // behind b and c.
    parent->reorderChild(a, 0);
    child(parent, "d");
    parent->visit();
    EXPECT_EQ(log, std::vector<std::string>({"P", "b", "c", "a", "d"}));
    // setZOrder goes through the parent.
    log.clear();
    a->setZOrder(-1);
    parent->visit();
    EXPECT_EQ(log, std::vector<std::string>({"a", "P", "b", "c", "d"}));
    EXPECT_EQ(a->getZOrder(), -1);
}

TEST_F(NodeTest, InvisibleNodeSkipsItsChildrenWhichKeepTheirArrival) {
    Probe* root = make("R");
    Probe* hidden = child(root, "H");
    Probe* inner = child(hidden, "I");
    unsigned int arrival = inner->getOrderOfArrival();
    EXPECT_GT(arrival, 0u);
    hidden->setVisible(false);
    root->visit();
    EXPECT_EQ(log, std::vector<std::string>({"R"}));
    // A hidden node returns from its visit early: neither it nor its subtree is drawn, and the
    // arrival numbers are not reset.
    EXPECT_EQ(inner->getOrderOfArrival(), arrival);
    EXPECT_NE(hidden->getOrderOfArrival(), 0u);
}

TEST_F(NodeTest, NodeToParentTransformValues) {
    struct Case {
        const char* name;
        std::function<void(SGNode*)> setup;
        SGAffineTransform expected;
    };
    const Case cases[] = {
        {"anchor centred, scale 2",
         [](SGNode* n) {
             // The anchor in points is (0.5 * 4, 0.5 * 8) = (2, 4). Scaled by 2 it is (4, 8), and
             // the position minus that gives the translation (6, 12).
             n->setPosition(10, 20);
             n->setAnchorPoint(SGPoint(0.5f, 0.5f));
             n->setContentSize(SGSize(4, 8));
             n->setScale(2);
         },
         {2, 0, 0, 2, 6, 12}},
        {"anchor ignored for position",
         [](SGNode* n) {
             n->setAnchorPoint(SGPoint(0.5f, 0.5f));
             n->setContentSize(SGSize(4, 8));
             n->setPosition(SGPoint(10, 20));
             // With the flag set, the lower-left corner sits at the position, so the anchor (2, 4)
             // is not subtracted.
             n->ignoreAnchorPointForPosition(true);
         },
         {1, 0, 0, 1, 10, 20}},
        {"rotation 90 turns clockwise", [](SGNode* n) { n->setRotation(90); }, {0, -1, 1, 0, 0, 0}},
        {"rotation 90 about a centred anchor",
         [](SGNode* n) {
             n->setContentSize(SGSize(4, 8));
             n->setAnchorPoint(SGPoint(0.5f, 0.5f));
             // Check with x' = a*x + c*y + tx: 0*2 + 1*4 - 4 = 0, and y' = b*x + d*y + ty: -1*2 +
             // 0*4 + 2 = 0.
             n->setRotation(90);
         },
         // The anchor (2, 4) stays at the position (0, 0).
         {0, -1, 1, 0, -4, 2}},
        {"different x and y rotations skew", [](SGNode* n) { n->setRotationX(90); }, {1, 0, 1, 0, 0, 0}},
        {"skew x 45", [](SGNode* n) { n->setSkewX(45); }, {1, 0, 1, 1, 0, 0}},
        {"skew with anchor translates back",
         [](SGNode* n) {
             n->setSkewX(45);
             n->setContentSize(SGSize(4, 8));
             // The skewed anchor is (2 + 1*4, 4) = (6, 4), and subtracting it keeps the anchor
             // point at the position (0, 0).
             n->setAnchorPoint(SGPoint(0.5f, 0.5f));
         },
         {1, 0, 1, 1, -6, -4}},
        {"separate scales",
         [](SGNode* n) {
             n->setScaleX(3);
             n->setScaleY(-1);
             n->setPositionX(1);
             n->setPositionY(2);
         },
         {3, 0, 0, -1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SGNode* n = make("n");
        c.setup(n);
        expectTransform(n->nodeToParentTransform(), c.expected);
        SGAffineTransform inverse = n->parentToNodeTransform();
        SGPoint p = sg::pointApplyAffineTransform(SGPoint(3, 5), n->nodeToParentTransform());
        SGPoint back = sg::pointApplyAffineTransform(p, inverse);
        // A matrix with determinant 0 has no usable inverse, so the round trip is checked only for
        // a finite one. The rotation-x case is such a matrix up to rounding: 1*0 - 0*1 = 0.
        if (std::isfinite(inverse.a)) {
            EXPECT_NEAR(back.x, 3, 1e-4f);
            EXPECT_NEAR(back.y, 5, 1e-4f);
        }
    }
}

// The additional shift lasts only until the transform is next rebuilt from the node's properties,
// which makes it a probe for the cache. A setter that leaves the cache alone keeps 10 + 100 = 110,
// while one that forces a rebuild gives 10.
TEST_F(NodeTest, TransformCacheFollowsOnlyRealChanges) {
    const SGAffineTransform shift = sg::affineTransformMake(1, 0, 0, 1, 100, 0);
    struct Case {
        const char* name;
        std::function<void(SGNode*)> change;
        float expectedTx;  // 110 when the cached transform (with the additional shift) survives
    };
    const Case cases[] = {
        {"same anchor point", [](SGNode* n) { n->setAnchorPoint(SGPoint(0, 0)); }, 110},
        {"same content size", [](SGNode* n) { n->setContentSize(SGSize(0, 0)); }, 110},
        {"same anchor flag", [](SGNode* n) { n->ignoreAnchorPointForPosition(false); }, 110},
        {"visibility", [](SGNode* n) { n->setVisible(false); }, 110},
        {"vertex z", [](SGNode* n) { n->setVertexZ(5); }, 110},
        {"position recomputes without the additional transform",
         [](SGNode* n) { n->setPosition(10, 0); }, 10},
        {"scale recomputes", [](SGNode* n) { n->setScale(1); }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SGNode* n = make("n");
        // The position has to be set before the shift, because setting it afterwards would discard
        // the shift.
        n->setPosition(10, 0);
        n->setAdditionalTransform(shift);
        EXPECT_NEAR(n->nodeToParentTransform().tx, 110, 1e-4f);
        c.change(n);
        EXPECT_NEAR(n->nodeToParentTransform().tx, c.expectedTx, 1e-4f);
    }
}

TEST_F(NodeTest, InverseFollowsAnAdditionalTransform) {
    SGNode* n = make("n");
    n->setPosition(10, 0);
    // This first call also fills the cached inverse, so the second check fails if the additional
    // transform does not invalidate it: -(10 + 5) = -15.
    EXPECT_NEAR(n->parentToNodeTransform().tx, -10, 1e-4f);
    n->setAdditionalTransform(sg::affineTransformMake(1, 0, 0, 1, 5, 0));
    EXPECT_NEAR(n->parentToNodeTransform().tx, -15, 1e-4f);
}

TEST_F(NodeTest, SpaceConversionsWalkTheParentChain) {
    SGNode* root = make("root");
    root->setPosition(100, 50);
    root->setScale(2);
    SGNode* mid = child(root, "mid");
    mid->setPosition(10, 10);
    SGNode* leaf = child(mid, "leaf");
    leaf->setRotation(90);
    SGPoint world = leaf->convertToWorldSpace(SGPoint(1, 0));
    // (1, 0) turned clockwise is (0, -1); then + (10, 10), then x2 + (100, 50).
    EXPECT_NEAR(world.x, 120, 1e-4f);
    EXPECT_NEAR(world.y, 68, 1e-4f);
    // Going back through the inverse chain must return the starting point.
    SGPoint local = leaf->convertToNodeSpace(world);
    EXPECT_NEAR(local.x, 1, 1e-4f);
    EXPECT_NEAR(local.y, 0, 1e-4f);
    // For a node without a parent, the world transform is just its own transform.
    expectTransform(root->nodeToWorldTransform(), root->nodeToParentTransform());
}

TEST_F(NodeTest, VisitMultipliesTheMatrixStackAndRestoresIt) {
    sg::Mat4 seen;
    Probe* root = make("root");
    root->setPosition(10, 0);
    Probe* leaf = child(root, "leaf");
    leaf->setPosition(0, 5);
    leaf->setVertexZ(3);
    leaf->setContentSize(SGSize(4, 4));
    leaf->setAnchorPoint(SGPoint(0.5f, 0.5f));
    leaf->getCamera();  // an untouched camera changes nothing
    EXPECT_EQ(leaf->getCamera(), leaf->getCamera());
    // The matrix is read from inside draw, while the leaf's transform is on the stack; by the time
    // the visit returns it has been popped.
    leaf->onDraw = [&] { sg::matrixStackGet(sg::MatrixModeModelview, &seen); };
    root->visit();
    // Translation (10 - 2, 5 - 2, 3).
    EXPECT_NEAR(seen.mat[12], 8, 1e-4f);
    EXPECT_NEAR(seen.mat[13], 3, 1e-4f);
    EXPECT_NEAR(seen.mat[14], 3, 1e-4f);
    EXPECT_NEAR(seen.mat[0], 1, 1e-6f);
    sg::Mat4 after;
    // The stack held the identity before the visit and must hold it again, otherwise later drawing
    // would inherit this node's transform.
    sg::matrixStackGet(sg::MatrixModeModelview, &after);
    sg::Mat4 identity;
    sg::Mat4::identity(&identity);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(after.mat[i], identity.mat[i]);
    }
}

TEST_F(NodeTest, EnterAndExitSequences) {
    Probe* root = make("R");
    Probe* a = child(root, "A");
    child(a, "A1");
    child(root, "B");
    // Starts as true so that the check also fails if the hook does not run.
    bool parentRunningAtChildEnter = true;
    a->onEnterHook = [&] { parentRunningAtChildEnter = root->isRunning(); };

    root->onEnter();
    root->onEnterTransitionDidFinish();
    EXPECT_EQ(log, std::vector<std::string>({"enter A1", "enter A", "enter B", "enter R", "finish R", "finish A",
                                             "finish A1", "finish B"}));
    EXPECT_FALSE(parentRunningAtChildEnter);
    EXPECT_TRUE(root->isRunning() && a->isRunning());

    log.clear();
    // Adding to a running parent sends both entry events at once, so a late child does not miss
    // the end of the transition.
    Probe* late = child(root, "late");
    EXPECT_EQ(log, std::vector<std::string>({"enter late", "finish late"}));
    EXPECT_TRUE(late->isRunning());

    log.clear();
    // The parent held the only reference to this child, so the pointer must not be used after this
    // call.
    root->removeChild(a, true);
    // Each event finishes its walk through the subtree before the next one starts, and cleanup
    // follows the exit.
    EXPECT_EQ(log, std::vector<std::string>({"start A", "start A1", "exit A", "exit A1", "cleanup A", "cleanup A1"}));

    log.clear();
    root->onExitTransitionDidStart();
    root->onExit();
    EXPECT_EQ(log, std::vector<std::string>({"start R", "start B", "start late", "exit R", "exit B", "exit late"}));
    EXPECT_FALSE(late->isRunning());
}

TEST_F(NodeTest, ChildSeesItsParentAlreadyPausedWhenLeaving) {
    Probe* root = make("R");
    Probe* a = child(root, "A");
    root->onEnter();
    // Starts as true, so a hook that does not run is noticed.
    bool parentRunning = true;
    // The parent stops running before it passes the exit on, the reverse of entering, where
    // children run first.
    a->onExitHook = [&] { parentRunning = root->isRunning(); };
    root->onExit();
    EXPECT_FALSE(parentRunning);
}

TEST_F(NodeTest, RemovingChildren) {
    Probe* root = make("R");
    root->onEnter();
    Probe* a = child(root, "a", 0, 1);
    child(root, "b", 0, 2);
    child(root, "c", 0, 2);
    EXPECT_EQ(root->getChildrenCount(), 3u);
    EXPECT_EQ(root->getChildByTag(2)->getParent(), root);
    EXPECT_EQ(root->getChildByTag(9), nullptr);
    log.clear();

    // Not a child, unknown tag: nothing.
    Probe* stranger = make("s");
    root->removeChild(stranger, true);
    root->removeChildByTag(9);
    EXPECT_TRUE(log.empty());

    // Two children carry tag 2, and only the first one added is removed. Passing false leaves out
    // the cleanup event but not the exit events.
    root->removeChildByTag(2, false);
    EXPECT_EQ(log, std::vector<std::string>({"start b", "exit b"}));
    EXPECT_EQ(root->getChildrenCount(), 2u);

    log.clear();
    // The parent is the sole owner, so the extra reference keeps the node readable after its
    // removal.
    a->retain();
    a->removeFromParentAndCleanup(false);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();

    log.clear();
    // Without an argument the children are also cleaned up, hence the cleanup line in the log.
    root->removeAllChildren();
    EXPECT_EQ(log, std::vector<std::string>({"start c", "exit c", "cleanup c"}));
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, DestroyedParentLeavesChildrenWithoutParentAndWithoutExit) {
    // Made with new rather than make, so that the release below is the last one and destroys the
    // parent.
    Probe* parent = new Probe("P", &log);
    Probe* kept = child(parent, "k");
    kept->retain();
    parent->onEnter();
    log.clear();
    parent->release();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    // Destroying the parent clears the child's parent pointer but sends no exit or cleanup, so the
    // test does both before the final release.
    kept->onExit();
    kept->cleanup();
    kept->release();
}

TEST_F(NodeTest, ActionsAndTimersWaitUntilTheNodeEntersTheStage) {
    Probe* node = make("n");
    auto* mover = new Mover();
    // The action and the timers are accepted before the node enters but stay paused, so these two
    // frames add neither progress nor log lines.
    node->runAction(mover);
    node->scheduleUpdate();
    node->schedule(SG_TIMER_SELECTOR(Probe::tick));
    frame(0.1f);
    frame(0.1f);
    EXPECT_TRUE(mover->seen.empty());
    EXPECT_TRUE(log.empty());

    node->onEnter();
    log.clear();
    frame(0.5f);
    frame(0.5f);
    ASSERT_EQ(mover->seen.size(), 2u);
    // The first frame only starts the action, so after two frames of 0.5 the progress is 0.5, not
    // 1.
    EXPECT_FLOAT_EQ(mover->seen[1], 0.5f);
    // The timer likewise spends its first frame starting, hence one tick against two updates.
    EXPECT_EQ(log, std::vector<std::string>({"update n", "update n", "tick n"}));

    // Exit only pauses: the progress stops, while the scheduler and the action keep their
    // references to the node.
    node->onExit();
    log.clear();
    frame(0.5f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(mover->seen.size(), 2u);

    // Cleanup removes them for good.
    EXPECT_GT(node->getReferenceCount(), 1u);
    node->cleanup();
    // Cleanup gives those references back, leaving the fixture's own. Without it the node would
    // outlive its release.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_EQ(mover->getReferenceCount(), 1u);
    // Entering again has nothing left to resume.
    node->onEnter();
    log.clear();
    frame(0.5f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(mover->seen.size(), 2u);
    mover->release();
}

TEST_F(NodeTest, ActionsAdvanceBeforeEveryOtherUpdate) {
    Probe* node = make("n");
    node->onEnter();
    auto* mover = new Mover();
    node->runAction(mover);
    mover->setTag(4);
    EXPECT_EQ(node->getActionByTag(4), mover);
    EXPECT_EQ(node->getActionByTag(5), nullptr);
    // An impossible count, so the check fails if the update does not run.
    size_t seenAtUpdate = 99;
    node->onUpdate = [&] { seenAtUpdate = mover->seen.size(); };
    // Lower priorities run earlier, yet even at -1000 the action has already advanced once when
    // this update runs.
    node->scheduleUpdateWithPriority(-1000);
    frame(0.1f);
    EXPECT_EQ(seenAtUpdate, 1u);
    node->stopAllActions();
    EXPECT_EQ(node->getActionByTag(4), nullptr);
    // The shared scheduler outlives the test, and the hook captures locals by reference, so the
    // node must be unscheduled before returning.
    node->unscheduleUpdate();
    node->unscheduleAllSelectors();
    EXPECT_EQ(node->getReferenceCount(), 1u);
    mover->release();
}

TEST_F(NodeTest, NodeRemovingItselfOrASiblingDuringUpdateOrVisitStaysSafe) {
    Probe* root = make("R");
    root->onEnter();
    Probe* selfRemover = child(root, "self");
    Probe* sibling = child(root, "sib");
    child(root, "last");
    // The hook keeps using its captures after removing its own node, which works only if the node,
    // and the closure stored in it, live until the hook returns.
    selfRemover->onUpdate = [&] {
        sibling->removeFromParent();
        selfRemover->removeFromParent();
        log.push_back("after");
    };
    selfRemover->scheduleUpdate();
    sibling->scheduleUpdate();
    log.clear();
    frame(0.1f);
    // The sibling was scheduled for the same frame but is removed before its turn, so it logs no
    // update.
    EXPECT_EQ(log, std::vector<std::string>({"update self", "start sib", "exit sib", "cleanup sib", "start self",
                                             "exit self", "cleanup self", "after"}));
    EXPECT_EQ(root->getChildrenCount(), 1u);
    // Empties the pool so that nothing autoreleased in the first half lingers into the second.
    sg::SGPoolManager::sharedPoolManager()->pop();

    log.clear();
    Probe* drawer = child(root, "drawer");
    Probe* victim = child(root, "victim");
    drawer->onDraw = [&] {
        victim->removeFromParent();
        drawer->removeFromParent();
        log.push_back("after draw");
    };
    // The root is running, so adding the two children logged their entry events; these are dropped
    // here.
    log.clear();
    root->visit();
    // The victim comes after the drawer in the list but is gone by then, so its own name is
    // missing from the log.
    EXPECT_EQ(log, std::vector<std::string>({"R", "last", "drawer", "start victim", "exit victim", "cleanup victim",
                                             "start drawer", "exit drawer", "cleanup drawer", "after draw"}));
    EXPECT_EQ(root->getChildrenCount(), 1u);
}

TEST_F(NodeTest, ChangingSchedulerOrActionManagerMovesNothingAlong) {
    Probe* node = make("n");
    node->onEnter();
    node->scheduleUpdate();
    auto* mover = new Mover();
    node->runAction(mover);
    auto* scheduler = new sg::SGScheduler();
    auto* manager = new sg::SGActionManager();
    node->setScheduler(scheduler);
    node->setActionManager(manager);
    EXPECT_EQ(node->getScheduler(), scheduler);
    EXPECT_EQ(node->getActionManager(), manager);
    // Replacing the scheduler and the action manager drops what the old ones held for this node,
    // so both counts fall back to 1.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_EQ(mover->getReferenceCount(), 1u);
    // The update has to be scheduled again, as it was not carried over to the new scheduler.
    node->scheduleUpdate();
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"enter n", "update n"}));
    node->setScheduler(scheduler);  // the same one again: kept
    // One reference is the fixture's and one the scheduler's, which shows that setting the same
    // scheduler did not drop the scheduled update.
    EXPECT_EQ(node->getReferenceCount(), 2u);
    node->unscheduleAllSelectors();
    scheduler->release();
    manager->release();
    mover->release();
}

TEST_F(NodeTest, UserObjectAndShaderSettersRetainBeforeRelease) {
    SGNode* node = make("n");
    auto* object = new sg::SGObject();
    node->setUserObject(object);
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    EXPECT_EQ(node->getUserObject(), object);
    object->release();
    // The node is now the sole owner. Releasing the old value before retaining the new one would
    // destroy the object here.
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    // Drops the last reference, so the object must not be used beyond this point.
    node->setUserObject(nullptr);
    int data = 0;
    node->setUserData(&data);
    EXPECT_EQ(node->getUserData(), &data);
}

TEST_F(NodeTest, ScriptEngineHearsOnlyFromNodesWithAHandler) {
    struct FakeEngine : sg::SGScriptEngine {
        int getScriptKind() const override { return 0; }
        void removeScriptObject(sg::SGObject*) override {}
        void removeScriptHandler(int handler) override { calls.push_back("remove " + std::to_string(handler)); }
        int executeEvent(int handler, const char* event, sg::SGObject*) override {
            calls.push_back(std::to_string(handler) + " " + event);
            return 0;
        }
        std::vector<std::string> calls;
    } engine;
    sg::sharedScriptEngineSlot()->setScriptEngine(&engine);
    SGNode* plain = make("plain");
    SGNode* scripted = make("scripted");
    scripted->registerScriptHandler(5);
    plain->onEnter();
    scripted->onEnter();
    scripted->onExit();
    scripted->cleanup();
    scripted->registerScriptHandler(6);
    scripted->unregisterScriptHandler();
    // The engine lives on this stack frame, while the fixture releases the nodes later, so the
    // slot must be emptied first.
    sg::sharedScriptEngineSlot()->setScriptEngine(nullptr);
    // The node without a handler adds no calls. Handler 5 is removed before handler 6, each one
    // once.
    EXPECT_EQ(engine.calls, std::vector<std::string>({"5 enter", "5 exit", "5 cleanup", "remove 5", "remove 6"}));
}

#ifndef NDEBUG
// The statement runs in a separate process, so the failing call leaves this one unharmed. The
// guard is needed because a release build has no assertion to trip.
TEST_F(NodeTest, AddingAChildThatHasAParentAssertsInDebugBuilds) {
    Probe* a = make("a");
    Probe* b = make("b");
    Probe* c = child(a, "c");
    EXPECT_DEATH(b->addChild(c), "already has a parent");
}
#endif
