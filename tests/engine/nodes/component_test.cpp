/*
 * Checks how a node keeps named components: when they enter, get updates, exit and are destroyed.
 * A recording component writes these events into one shared log, and the tests compare it with an
 * exact sequence, so order counts as much as content. Components start in the autorelease pool;
 * popping it leaves the container as their owner, which makes destruction show up at the moment of
 * removal. Frames are driven by stepping the shared director's scheduler by hand.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/nodes/SGComponent.h"
#include "engine/nodes/SGComponentContainer.h"
#include "engine/director/SGDirector.h"
#include "engine/nodes/SGNode.h"
#include "engine/base/SGPoolManager.h"
#include "engine/scheduling/SGScheduler.h"

using sg::SGComponent;
using sg::SGNode;

namespace {

// A component that logs its life and can run a hook from its update.
class Recorder : public SGComponent {
public:
    Recorder(const std::string& name, std::vector<std::string>* log) : m_log(log) { setName(name); }
    // Logging here shows when the last reference goes, so the log must outlive the recorder.
    ~Recorder() override { m_log->push_back("gone " + getName()); }

    void onEnter() override { m_log->push_back("enter " + getName()); }
    void onExit() override { m_log->push_back("exit " + getName()); }
    void update(float dt) override {
        m_log->push_back("update " + getName() + " " + std::to_string(dt));
        if (onUpdate) {
            onUpdate();
        }
    }

    // May remove this very component, so the object has to survive until the hook returns.
    std::function<void()> onUpdate;

private:
    std::vector<std::string>* m_log;
};

class ComponentTest : public ::testing::Test {
protected:
    ComponentTest() {
        node = new SGNode();
        // Scheduled updates of a node that has not entered are held back, so the node goes on
        // stage first.
        node->onEnter();
    }
    // A test that gives the node up itself sets it to null. The pool is popped in the body, while
    // log still exists, because recorders destroyed by the pop write to it.
    ~ComponentTest() override {
        if (node) {
            node->onExit();
            node->cleanup();
            node->release();
        }
        sg::SGPoolManager::sharedPoolManager()->pop();
    }

    // A component owned only by whoever retains it after this call.
    Recorder* make(const std::string& name) {
        auto* component = new Recorder(name, &log);
        component->autorelease();
        return component;
    }
    void frame(float dt) { sg::SGDirector::sharedDirector()->getScheduler()->update(dt); }
    void drain() { sg::SGPoolManager::sharedPoolManager()->pop(); }

    SGNode* node = nullptr;
    std::vector<std::string> log;
};

} // namespace

TEST_F(ComponentTest, AddedComponentsEnterAndAreUpdatedEachFrame) {
    Recorder* a = make("a");
    Recorder* b = make("b");
    EXPECT_TRUE(node->addComponent(a));
    EXPECT_TRUE(node->addComponent(b));
    EXPECT_EQ(a->getOwner(), node);
    // One reference belongs to the pool, the other to the node's container.
    EXPECT_EQ(a->getReferenceCount(), 2u);

    frame(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter b", "update a 0.500000", "update b 0.500000"}));
}

TEST_F(ComponentTest, SecondComponentOfTheSameNameIsRefused) {
    sg::SGComponentContainer container(node);
    Recorder* first = make("same");
    Recorder* second = make("same");
    EXPECT_TRUE(container.add(first));
    EXPECT_FALSE(container.add(second));
    EXPECT_EQ(container.get("same"), first);
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(container.get(nullptr), nullptr);
    EXPECT_FALSE(container.add(nullptr));
    container.removeAll();
}

TEST_F(ComponentTest, EmptyContainerAnswersWithoutADictionary) {
    sg::SGComponentContainer container(node);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(container.get("a"), nullptr);
    EXPECT_FALSE(container.remove("a"));
    container.removeAll();
    container.visit(1.0f);
    EXPECT_TRUE(log.empty());
}

TEST_F(ComponentTest, RemoveByNameExitsAndReleases) {
    node->addComponent(make("a"));
    node->addComponent(make("b"));
    // With the pool's references gone the container is the sole owner, so the removal below
    // destroys the component at once.
    drain();
    log.clear();

    EXPECT_FALSE(node->removeComponent("never"));
    EXPECT_FALSE(node->removeComponent(nullptr));
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(node->removeComponent("a"));
    EXPECT_EQ(log, (std::vector<std::string>{"exit a", "gone a"}));
    log.clear();
    frame(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"update b 0.250000"}));
}

TEST_F(ComponentTest, RemoveAllUnschedulesAndLaterAdditionsAreNotUpdated) {
    Recorder* a = make("a");
    node->addComponent(a);
    drain();
    // Keeps the component alive past its removal, so its owner and count can still be read: 2
    // before, 1 after.
    a->retain();
    node->removeAllComponents();
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
    drain();
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a", "gone a"}));
    log.clear();

    // The update is scheduled only when the dictionary is made, so this one is stored but not updated.
    EXPECT_TRUE(node->addComponent(make("late")));
    frame(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"enter late"}));
}

TEST_F(ComponentTest, NodeDestructionRemovesItsComponents) {
    node->addComponent(make("a"));
    drain();
    node->onExit();
    node->cleanup();
    node->release();
    node = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a", "gone a"}));
}

TEST_F(ComponentTest, ComponentRemovedDuringTheVisitIsNotTouchedAgain) {
    Recorder* a = make("a");
    node->addComponent(a);
    node->addComponent(make("b"));
    drain();
    a->onUpdate = [this] {
        node->removeComponent("a");
        node->removeComponent("b");
    };
    log.clear();
    frame(1.0f);
    // Both exits precede both destructions: the visit keeps its components alive until it is over.
    // The second one, removed before its turn, gets no update.
    EXPECT_EQ(log, (std::vector<std::string>{"update a 1.000000", "exit a", "exit b", "gone a", "gone b"}));
}
