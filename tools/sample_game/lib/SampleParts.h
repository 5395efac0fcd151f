#pragma once

#include <functional>
#include <memory>
#include <string>

#include "description/store/KXModel.h"

namespace kxsample {

// The models of the sample game that later additions build on: resources, assets, the world with
// its sections, the interface screens and the graph nodes. All are registered in the store already.
struct SampleParts {
    using Model = std::shared_ptr<KXModel>;

    // Resources.
    Model font;
    Model clickSound, jumpSound, coinSound, hitSound, music;
    Model runnerFrames, runner2Frames, platformImage, enemyImage, coinImage, skyImage, particleImage;
    Model greenButton, greenPressed, blueButton, bluePressed, smallButton;

    // Assets.
    Model runnerAsset, runner2Asset, platformAsset, enemyAsset, coinAsset, magnetAsset;

    // The world "World1" and its sections: "Start" (init), "Jumps", "Later", and the muted "Gallery".
    Model world, startSection, jumpsSection, laterSection, gallery;

    // Interface screens ("KXPScreenStart", "Menu", "HUD", "Pause", "GameOver", "Shop") and their nodes.
    Model startScreen, menu, hud, pause, over, shop;
    Model startNode, menuNode, worldNode, hudNode, pauseNode, overNode, shopNode;

    // A label of the sample font on a screen (z 20), with an optional "Action".
    std::function<Model(const Model& screen, const std::string& name, double x, double y, const std::string& action,
                        const std::string& text)>
        label;
    // A push button with its images, click sound, optional "Action" and a label of its name.
    std::function<Model(const Model& screen, const std::string& name, double x, double y, const Model& image,
                        const Model& pressed, const std::string& action)>
        pushButton;
};

} // namespace kxsample
