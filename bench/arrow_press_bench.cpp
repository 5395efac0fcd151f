// One arrow press on a screen of 200 plain buttons (KXPScreen::moveHighlight, its log lines sent to
// /dev/null), on two layouts: "random", spread over the design area, and "apart", 16 small copies of a
// 12-button menu that leaves single buttons apart plus a row along the top (19 buttons that the
// nearest-ahead rules never lead to from the edges, so that presses there wrap). Each iteration
// presses every arrow once from every button in turn; "press_us" is the mean press, "worst_us" the
// slowest of the 800 (each at its best over the iterations, so that a time slice lost to another
// program on a busy machine does not count). BM_ArrowPressAfterMove moves one button a point before each press, so that every
// press finds the buttons changed. The raw baseline in the same loop is one plain scan of the 200
// places for the nearest one ahead, the least a press can do without a map ("raw_us"); "ratio" is
// press over raw. Times are the measuring thread's CPU time. Needs the offscreen video driver.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/HeadlessDirector.h"
#include "bench/ThreadClock.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "engine/math/SGPoint.h"
#include "player/screens/KXPArrowNavigation.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreen.h"
#include "tools/sample_game/lib/SampleBuilder.h"

namespace {

constexpr std::size_t kButtons = 200;

std::vector<sg::SGPoint> randomLayout()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0.0f, 1136.0f);
    std::uniform_real_distribution<float> y(0.0f, 640.0f);
    std::vector<sg::SGPoint> places;
    for (std::size_t i = 0; i < kButtons; ++i) {
        // y is drawn first, whatever the compiler's order of arguments.
        const float down = y(random);
        places.emplace_back(x(random), down);
    }
    return places;
}

std::vector<sg::SGPoint> apartLayout()
{
    const sg::SGPoint menu[] = {{760, 0},   {380, 490}, {470, 520}, {200, 560}, {180, 350}, {410, 360},
                                {550, 420}, {280, 430}, {900, 100}, {830, 60},  {400, 570}, {900, 0}};
    std::vector<sg::SGPoint> places;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            for (const sg::SGPoint& at : menu) {
                places.emplace_back(column * 284.0f + at.x / 4.0f, row * 160.0f + at.y / 4.0f);
            }
        }
    }
    for (int i = 0; places.size() < kButtons; ++i) {
        places.emplace_back(20.0f + i * 140.0f, 630.0f);
    }
    return places;
}

// A screen model of kButtons plain buttons in the store, made once per process.
void ensureScreenModel()
{
    static bool made = false;
    if (made) {
        return;
    }
    made = true;
    KXModelController* store = KXModelController::shared();
    store->clear();
    auto make = [store](const char* className, const std::string& name) {
        KXModel::Pointer model = store->createModel(className);
        store->addModel(model, -1);
        model->setName(name);
        return model;
    };
    const KXModel::Pointer screen = make("KXModelScreen", "Arrows");
    kxsample::Builder::set(screen, "Key", "Arrows");
    for (std::size_t i = 0; i < kButtons; ++i) {
        const KXModel::Pointer button = make("KXModelObjectButton", "Button " + std::to_string(i));
        kxsample::Builder::set(button, "Stick To Edge", "0");
        kxsample::Builder::set(button, "Z Depth", "30");
        screen->addChild(button, true);
    }
}

// The screen with its buttons at the layout's places, in map order.
struct ArrowScreen {
    explicit ArrowScreen(const std::vector<sg::SGPoint>& places)
    {
        kxbench::ensureHeadlessDirector();
        ensureScreenModel();
        screen = new KXPScreen();
        screen->initWithModel("Arrows", true);
        screen->init();
        for (const KXPScreen::NodeEntry& entry : screen->nodeMap()) {
            if (auto* button = dynamic_cast<KXPObjectButton*>(entry.second)) {
                button->setPosition(places[buttons.size()]);
                buttons.push_back(button);
            }
        }
    }
    ~ArrowScreen() { screen->release(); }
    ArrowScreen(const ArrowScreen&) = delete;
    ArrowScreen& operator=(const ArrowScreen&) = delete;

    KXPScreen* screen = nullptr;
    std::vector<KXPObjectButton*> buttons;
};

// The nearest place ahead to the right of `from` within 100 points of its row.
std::size_t rawNearestAhead(const std::vector<sg::SGPoint>& places, std::size_t from)
{
    std::size_t best = places.size();
    float bestAhead = 1000000.0f;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const float ahead = places[i].x - places[from].x;
        if (i != from && ahead > 0.0f && std::fabs(places[i].y - places[from].y) <= 100.0f && ahead < bestAhead) {
            best = i;
            bestAhead = ahead;
        }
    }
    return best;
}

void pressEveryArrow(benchmark::State& state, bool moveFirst)
{
    const std::vector<sg::SGPoint> places = state.range(0) == 0 ? randomLayout() : apartLayout();
    ArrowScreen arrows(places);
    // The press's log lines go to /dev/null while it is measured; the results are written after.
    std::fflush(stdout);
    const int shown = ::dup(1);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    using Clock = ThreadClock;
    Clock::duration pressTime{};
    Clock::duration rawTime{};
    std::vector<Clock::duration> best(kButtons * 4, Clock::duration::max());
    std::size_t presses = 0;
    std::size_t found = 0;
    float nudge = 1.0f;
    for (auto _ : state) {
        for (std::size_t from = 0; from < kButtons; ++from) {
            for (int direction = 12; direction <= 15; ++direction) {
                for (KXPObjectButton* button : arrows.buttons) {
                    button->setHighlighted(false);
                }
                arrows.buttons[from]->setHighlighted(true);
                if (moveFirst) {
                    KXPObjectButton* moved = arrows.buttons[(from * 4 + static_cast<std::size_t>(direction)) % kButtons];
                    moved->setPosition(moved->getPosition() + sg::SGPoint(nudge, 0.0f));
                    nudge = -nudge;
                }
                const Clock::time_point t0 = Clock::now();
                arrows.screen->moveHighlight(direction);
                const Clock::time_point t1 = Clock::now();
                pressTime += t1 - t0;
                Clock::duration& pairBest = best[from * 4 + static_cast<std::size_t>(direction - 12)];
                pairBest = std::min(pairBest, t1 - t0);
                ++presses;
            }
        }
        // The baseline's scans are timed together: each is too short for the clock alone.
        const Clock::time_point t0 = Clock::now();
        for (std::size_t from = 0; from < kButtons; ++from) {
            for (int direction = 12; direction <= 15; ++direction) {
                found += rawNearestAhead(places, from);
            }
        }
        rawTime += Clock::now() - t0;
    }
    benchmark::DoNotOptimize(found);
    std::fflush(stdout);
    ::dup2(shown, 1);
    ::close(shown);
    ::close(quiet);
    const double count = static_cast<double>(presses);
    const double pressSeconds = std::chrono::duration<double>(pressTime).count();
    const double rawSeconds = std::chrono::duration<double>(rawTime).count();
    state.counters["press_us"] = pressSeconds * 1e6 / count;
    state.counters["worst_us"] = std::chrono::duration<double>(*std::max_element(best.begin(), best.end())).count() * 1e6;
    state.counters["raw_us"] = rawSeconds * 1e6 / count;
    state.counters["ratio"] = rawSeconds > 0.0 ? pressSeconds / rawSeconds : 0.0;
}

void BM_ArrowPress(benchmark::State& state)
{
    pressEveryArrow(state, false);
}
BENCHMARK(BM_ArrowPress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ArrowPressAfterMove(benchmark::State& state)
{
    pressEveryArrow(state, true);
}
BENCHMARK(BM_ArrowPressAfterMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Working out the map alone for the layout's 200 places: an Up from the top button, the first press
// at an edge after a change.
void BM_ArrowMap(benchmark::State& state)
{
    const std::vector<sg::SGPoint> places = state.range(0) == 0 ? randomLayout() : apartLayout();
    const std::size_t top = static_cast<std::size_t>(
        std::max_element(places.begin(), places.end(), [](const sg::SGPoint& a, const sg::SGPoint& b) { return a.y < b.y; }) -
        places.begin());
    for (auto _ : state) {
        KXPArrowNavigation map(places);
        benchmark::DoNotOptimize(map.target(top, 12));
    }
}
BENCHMARK(BM_ArrowMap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
