// Per-frame engine work without drawing: one scheduler pass over 10,000 scheduled nodes and one
// visit of a 10,000-node tree.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/director/SGDirector.h"
#include "engine/nodes/SGNode.h"
#include "engine/scheduling/SGScheduler.h"

using namespace sg;

namespace {

constexpr int kNodes = 10000;

class TickingNode : public SGNode {
public:
    void update(float dt) override { total += dt; }
    void tick(float dt) { total += dt; }
    // Gives both callbacks a visible effect; the benchmark reads one node's sum after the loop.
    float total = 0.0f;
};

// Nodes on the stage with a per-frame update (range 0 = 0), a per-frame timer (1) or both (2).
void BM_SchedulerPass(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    SGScheduler* scheduler = SGDirector::sharedDirector()->getScheduler();
    std::vector<TickingNode*> nodes;
    nodes.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        auto* node = new TickingNode();
        // Called by hand because these nodes have no parent scene to enter them; the teardown loop
        // pairs it with onExit.
        node->onEnter();
        if (kind != 1) {
            // Cycles through priorities -1, 0 and 1 (i = 0, 1, 2), so a third of the nodes falls
            // in each.
            node->scheduleUpdateWithPriority(i % 3 - 1);
        }
        if (kind != 0) {
            node->schedule(SG_TIMER_SELECTOR(TickingNode::tick));
        }
        nodes.push_back(node);
    }
    // One untimed pass keeps any first-pass work out of the measurement.
    scheduler->update(1.0f / 60.0f);
    for (auto _ : state) {
        scheduler->update(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(nodes.front()->total);
    // The scheduler is shared and outlives this run, so the nodes are taken down before the next
    // argument adds its own 10,000.
    for (TickingNode* node : nodes) {
        node->onExit();
        node->cleanup();
        node->release();
    }
    // Counts nodes, not callbacks: with range 2 each item covers two calls.
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_SchedulerPass)->Arg(0)->Arg(1)->Arg(2);

// A root with `fanOut` children, each with enough grandchildren to reach 10,000 nodes; z orders mixed.
void BM_VisitTree(benchmark::State& state) {
    const int fanOut = static_cast<int>(state.range(0));
    auto* root = new SGNode();
    // Starts at 1 for the root. Fan-out 100 gives 100 branches and 9,899 leaves; fan-out 10,000
    // stops at 9,999 branches and leaves none for the second loop.
    int made = 1;
    std::vector<SGNode*> branches;
    for (int i = 0; i < fanOut && made < kNodes; ++i, ++made) {
        auto* branch = new SGNode();
        branch->setPosition(static_cast<float>(i), 1.0f);
        root->addChild(branch, i % 5 - 2);
        // The parent keeps its own reference, so the pointers in branches stay usable while root
        // lives.
        branch->release();
        branches.push_back(branch);
    }
    for (int i = 0; made < kNodes; ++i, ++made) {
        auto* leaf = new SGNode();
        leaf->setRotation(static_cast<float>(i % 360));
        leaf->setAnchorPoint(SGPoint(0.5f, 0.5f));
        leaf->setContentSize(SGSize(10.0f, 10.0f));
        // Deals leaves out in turn, so branch sizes differ by at most one: 98 or 99 at fan-out
        // 100.
        branches[static_cast<size_t>(i) % branches.size()]->addChild(leaf, i % 3 - 1);
        leaf->release();
    }
    root->visit();
    for (auto _ : state) {
        root->visit();
    }
    root->release();
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_VisitTree)->Arg(100)->Arg(10000);

} // namespace
