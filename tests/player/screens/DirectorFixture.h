#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/scheduling/SGScheduler.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/screens/KXBaseModelScreen.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreen.h"
#include "tests/player/SampleGameFiles.h"

namespace kxtest {

// The design size of the sample game and the frame step of the tests.
constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr float kStep = 1.0f / 60.0f;

// Interface values with nothing to show.
class NoValues : public KXPInterfaceValues {
public:
    Entry currentEntry() const override { return Entry(); }
    Entry entry(const std::string&) const override { return Entry(); }
    std::uint64_t loadingProgress() const override { return 0; }
};

// The sample game loaded from its files, drawn on a headless window of its design size by the
// director. Derived fixtures call SetUp first and stop when it skipped or failed, and call TearDown
// last.
class DirectorFixture : public ::testing::Test {
protected:
    // Runs before the GL context exists (for settings such as the folders of the user's progress).
    virtual void beforeContext() {}

    void SetUp() override
    {
        if (!sampleGameWritten()) {
            GTEST_SKIP() << "the sample game is not written under " << gamesFolder();
        }
        beforeContext();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = sg::SGGLContext::create(kWidth, kHeight, true);
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
        director = sg::SGDirector::sharedDirector();
        auto* view = new sg::SGEGLView();
        view->setFrameSize(kWidth, kHeight);
        view->setDesignResolutionSize(kWidth, kHeight, sg::kScreenFitStretch);
        director->setOpenGLView(view);
        director->setProjection(sg::SGDirector::kProjection2D);
        std::string error;
        ASSERT_TRUE(loadSampleGameFiles(&error)) << error;
    }
    void TearDown() override { unloadSampleGame(); }

    // True when the base set-up did not finish; the derived set-up stops then.
    bool setUpStopped() const { return IsSkipped() || HasFatalFailure(); }

    // Steps the director's scheduler by count frames of 1/60 (fixtures that also switch scenes
    // after the frames hide this with their own frames()).
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            director->getScheduler()->update(kStep);
        }
    }
    // One director frame for a pending scene switch; paused, so the scheduler takes no wall-clock step.
    void switchFrame()
    {
        director->pause();
        director->mainLoop();
        director->resume();
    }
    // The scene made the running one (the first scene goes to the director directly), then the
    // frame that switches to it.
    void runScene(sg::SGScene* scene)
    {
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        switchFrame();
    }
    // The asset hooks reset, then characters through their class and units as plain assets (the unit
    // class registers itself elsewhere), as the game scene makes them.
    static void registerSampleAssetClasses()
    {
        KXPObjectAsset::resetHooks();
        KXPObjectAssetCharacter::registerAssetClass();
        KXPObjectAsset::registerAssetClass(KXModelObjectAssetUnit::staticType(),
                                           [](const std::shared_ptr<KXBaseModelObject>& model) {
                                               return KXPObjectAsset::create(model);
                                           });
    }
    // A tap at (x, y), y counted up from the bottom, sent through the GL view.
    void tap(float x, float y)
    {
        const std::int32_t id = 1;
        const float xs[] = {x};
        const float ys[] = {static_cast<float>(kHeight) - y};
        director->getOpenGLView()->handleTouchesBegin(1, &id, xs, ys);
        director->getOpenGLView()->handleTouchesEnd(1, &id, xs, ys);
    }
    static KXPObjectButton* buttonNamed(KXPScreen* screen, const std::string& name)
    {
        for (const KXPScreen::NodeEntry& entry : screen->nodeMap()) {
            if (entry.first->name() == name) {
                return dynamic_cast<KXPObjectButton*>(entry.second);
            }
        }
        return nullptr;
    }
    static std::string keyOf(KXPScreen* screen)
    {
        return screen != nullptr && screen->model() ? screen->model()->key() : std::string("(none)");
    }

    std::unique_ptr<sg::SGGLContext> context;
    sg::SGDirector* director = nullptr;
};

} // namespace kxtest
