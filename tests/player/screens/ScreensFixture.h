#pragma once

#include <gtest/gtest.h>

#include "engine/base/SGPoolManager.h"
#include "engine/menus/SGPressRecord.h"
#include "engine/nodes/SGScene.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "tests/player/screens/DirectorFixture.h"

namespace kxtest {

// The sample game played through the shared screens controller on the headless director. Derived
// fixtures call startScreens at the end of their SetUp and stopScreens at the start of their
// TearDown; frames also run the director's frame that switches to a presented scene.
class ScreensFixture : public DirectorFixture {
protected:
    // The shared controller, reset.
    void startScreens()
    {
        controller = KXPScreensController::shared();
        controller->reset();
    }
    // The running scene replaced by an empty one (its world goes first), then the controller reset.
    void stopScreens()
    {
        if (director != nullptr && director->getRunningScene() != nullptr) {
            director->replaceScene(sg::SGScene::create());
            switchFrame();
            sg::SGPoolManager::sharedPoolManager()->pop();
        }
        if (controller != nullptr) {
            controller->reset();
        }
    }

    // count frames, then the director's frame that switches to a presented scene.
    void frames(int count)
    {
        DirectorFixture::frames(count);
        switchFrame();
    }
    // Runs the controller's current scene.
    void runCurrentScene()
    {
        sg::SGScene* scene = controller->currentScene();
        ASSERT_NE(scene, nullptr);
        runScene(scene);
    }
    // The game scene of the running scene, or null.
    KXPScreenScene* runningWorld() const
    {
        KXPScreen* screen = KXPScreen::currentScreen();
        return screen != nullptr ? screen->asScreenScene() : nullptr;
    }
    // The running interface screen: the running screen itself or the interface over its world.
    KXPScreenUi* runningUi() const
    {
        KXPScreen* screen = KXPScreen::currentScreen();
        if (auto* ui = dynamic_cast<KXPScreenUi*>(screen)) {
            return ui;
        }
        return KXPScreensController::interfaceChildOf(screen);
    }

    // Return tapped on the screen's highlighted button: the key's hold as it goes down, its press
    // as it comes up.
    static void tapHighlighted(KXPScreen* screen)
    {
        const sg::SGPressRecord::Holder key{sg::SGPressRecord::Source::Key, 23};
        screen->holdHighlightedButton(key);
        screen->pressHighlightedButton(key);
    }

    KXPScreensController* controller = nullptr;
};

} // namespace kxtest
