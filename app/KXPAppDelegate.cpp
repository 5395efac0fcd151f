/*
 * Carries the game through its application life: launch, stepwise loading, the first screen, and
 * going to the background and back. Launch seeds the random numbers, sets the design resolution,
 * installs the runtime's hooks and runs the current scene. From then on loadingStep() advances the
 * model store by one step per call; the step that completes it runs finishLoading(), which
 * prepares resources and ends in showFirstScreen(). The archive key has to last until that final
 * step and is wiped right after it.
 */
#include "app/KXPAppDelegate.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "audio/engine/AudioEngine.h"
#include "audio/facade/SimpleAudioEngine.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/resources/KXModelAtlas.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/labels/SGLabelBMFont.h"
#include "engine/scheduling/SGTimeOfDay.h"
#include "engine/sprites/SGSpriteFrameCache.h"
#include "player/progress/KXPGameLoaded.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPObjectAccelerometer.h"
#include "player/screens/KXPRuntimeConnections.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "player/services/KXAdController.h"
#include "player/services/KXServices.h"

namespace {

// The first live parent of exactly the world class, or empty.
std::shared_ptr<KXModelScreenScene> owningWorld(const KXModel& model)
{
    for (const KXModel::Pointer& parent : model.parents()) {
        if (parent && parent->typeId() == KXModelScreenScene::staticType()) {
            return std::static_pointer_cast<KXModelScreenScene>(parent);
        }
    }
    return nullptr;
}

// A flag of its own, because 0 is a valid seed.
bool g_hasFixedSeed = false;
unsigned int g_fixedSeed = 0;

double engineSeconds()
{
    sg::SGTimeValue now{};
    sg::getTimeOfDay(&now);
    return static_cast<double>(now.seconds) + static_cast<double>(now.microseconds) / 1000000.0;
}

} // namespace

KXPAppDelegate::KXPAppDelegate() = default;

// Has to be called before applicationDidFinishLaunching(), which reads the seed once. Without it
// the seed is the time in whole seconds, so two launches within the same second draw the same
// random sequence.
void KXPAppDelegate::setFixedRandomSeed(unsigned int seed)
{
    g_hasFixedSeed = true;
    g_fixedSeed = seed;
}

KXPAppDelegate::~KXPAppDelegate()
{
    // Covers an application that ends before loading is done; after finishLoading() the key is
    // already empty and this changes nothing.
    wipeArchiveKey();
    KXPObjectAccelerometer::purge();
}

KXPAppDelegate* KXPAppDelegate::shared()
{
    return dynamic_cast<KXPAppDelegate*>(sg::SGApplication::sharedApplication());
}

bool KXPAppDelegate::applicationDidFinishLaunching()
{
    playerLog("[KXPAppDelegate] game loading: start");
    std::srand(g_hasFixedSeed ? g_fixedSeed : static_cast<unsigned int>(std::time(nullptr)));
    sg::experimental::AudioEngine::ensureInitialized();
    KXServices::shared()->logMemory();

    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    // Must come before setupScreen(): without a view on the director, applyDesignResolution()
    // returns without setting anything.
    director->setOpenGLView(sg::SGEGLView::sharedOpenGLView());
    KXPSettingsController::destroy();
    setupScreen();
    // Every hook, factory and shared source the runtime objects read, before any screen is built;
    // the loading screen asks for one step of this application per drawn frame.
    KXPRuntimeConnections::install(&KXPAppDelegate::loadingStep);

    // Measures only getting the current scene and handing it to the director. The stepwise loading
    // comes later, through loadingStep(), and does not count towards the slow-load mark.
    const double before = engineSeconds();
    if (sg::SGScene* scene = KXPScreensController::shared()->currentScene()) {
        director->runWithScene(scene);
    }
    m_launchSeconds = static_cast<float>(engineSeconds() - before);
    playerLog("[KXPAppDelegate] loading time: %f", static_cast<double>(m_launchSeconds));
    KXPSettingsController::shared()->setSlowLoad(m_launchSeconds > kSlowLoadSeconds);
    return true;
}

void KXPAppDelegate::loadingStep()
{
    if (KXPAppDelegate* application = KXPAppDelegate::shared()) {
        application->loadGame();
    }
}

// Settings 0 to 2 each name a policy; 3 picks one by comparing the view's long-to-short ratio with
// 1.77. In landscape, 1024 x 768 gives 1.33 and fixes the width, while 2400 x 1080 gives 2.22 and
// fixes the height. Portrait mirrors this: 768 x 1024 fixes the height.
int KXPAppDelegate::fitPolicyFor(int screenAdjustment, int orientation, float width, float height)
{
    switch (screenAdjustment) {
    case 0:
        return sg::kScreenFitCover;
    case 1:
        return sg::kScreenFitFixedHeight;
    case 2:
        return sg::kScreenFitFixedWidth;
    case 3: {
        // The whole design area stays visible; the spare room goes along the longer spare side.
        if (orientation == 0) {
            // A width of 0 gives a ratio of 0 instead of a division by zero, and so the fixed
            // height.
            const float ratio = width > 0.0f ? height / width : 0.0f;
            return static_cast<double>(ratio) < 1.77 ? sg::kScreenFitFixedHeight : sg::kScreenFitFixedWidth;
        }
        const float ratio = height > 0.0f ? width / height : 0.0f;
        return static_cast<double>(ratio) < 1.77 ? sg::kScreenFitFixedWidth : sg::kScreenFitFixedHeight;
    }
    default:
        return sg::kScreenFitUnset;
    }
}

void KXPAppDelegate::setupScreen()
{
    if (KXModelController::shared()->getModels<KXModelGeneralSettings>().empty()) {
        return;
    }
    const std::shared_ptr<KXModelGeneralSettings> settings = KXModelGeneralSettings::shared();
    const int orientation = static_cast<int>(settings->orientation());
    const int adjustment = static_cast<int>(settings->screenAdjustment());
    playerLog("[KXPAppDelegate] device orientation: %d", orientation);
    playerLog("[KXPAppDelegate] screen adjustment: %d", adjustment);
    const sg::SGSize window = sg::SGDirector::sharedDirector()->getWinSize();
    playerLog("[KXPAppDelegate] screen size: %f %f", static_cast<double>(window.width),
              static_cast<double>(window.height));
    applyDesignResolution(orientation, adjustment, window.width, window.height);
}

// Measures the view's own frame, where setupScreen() asks the director for its window size. The
// policy is chosen anew each time, so under adjustment 3 a landscape window shrunk from 1920 x
// 1080 (1.78) to 1024 x 768 (1.33) changes from fixed height to fixed width.
void KXPAppDelegate::fitScreen()
{
    if (KXModelController::shared()->getModels<KXModelGeneralSettings>().empty()) {
        return;
    }
    sg::SGEGLViewProtocol* view = sg::SGDirector::sharedDirector()->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    const std::shared_ptr<KXModelGeneralSettings> settings = KXModelGeneralSettings::shared();
    const sg::SGSize frame = view->getFrameSize();
    applyDesignResolution(static_cast<int>(settings->orientation()), static_cast<int>(settings->screenAdjustment()),
                          frame.width, frame.height);
}

void KXPAppDelegate::applyDesignResolution(int orientation, int adjustment, float width, float height)
{
    sg::SGEGLViewProtocol* view = sg::SGDirector::sharedDirector()->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    const auto policy = static_cast<sg::ScreenFitPolicy>(fitPolicyFor(adjustment, orientation, width, height));
    // Any orientation other than 0 or 1 leaves the view's design resolution as it was.
    if (orientation == 1) {
        view->setDesignResolutionSize(kDesignLong, kDesignShort, policy);
    } else if (orientation == 0) {
        view->setDesignResolutionSize(kDesignShort, kDesignLong, policy);
    }
}

void KXPAppDelegate::loadGame()
{
    if (m_loaded) {
        return;
    }
    KXModelController* store = KXModelController::shared();
    // The store may still hold the models of the start-up load. It is emptied once, before the
    // first step; doing so on later steps would throw away what the earlier ones loaded.
    if (m_firstLoadStep) {
        m_firstLoadStep = false;
        store->clear();
    }
    const bool done = store->isArchiveMode() ? store->loadNextFromArchive(m_archiveKey) : store->loadNextFromFiles();
    if (!done) {
        return;
    }
    // Set before finishLoading(), so that any further loadingStep() returns at the top instead of
    // loading again with a wiped key.
    m_loaded = true;
    finishLoading();
}

void KXPAppDelegate::finishLoading()
{
    KXModelController* store = KXModelController::shared();
    wipeArchiveKey();
    store->closeArchive();
    playerLog("End loading XML");

    KXPSettingsController::shared()->load();

    KXServices* services = KXServices::shared();
    services->loadingDidComplete();
    services->logMemory();
    services->authenticateGameCenter();

    KXAdController::shared()->initNetworks();

    playerLog("Start Atlas loading");
    sg::SGSpriteFrameCache* frames = sg::SGSpriteFrameCache::sharedSpriteFrameCache();
    // With a data path of "data", the atlas of id 7 is read from "data/atlases/atlas_ID7.plist".
    for (const std::shared_ptr<KXModelAtlas>& atlas : store->getModels<KXModelAtlas>()) {
        playerLog("loading atlas");
        const std::string path = store->dataPath() + "/atlases/atlas_ID" + std::to_string(atlas->id()) + ".plist";
        playerLog("%s", path.c_str());
        frames->addSpriteFramesWithFile(path.c_str());
    }
    // Each font's configuration and page image go into the engine caches before a screen needs them.
    for (const std::shared_ptr<KXModelFont>& font : store->getModels<KXModelFont>()) {
        // The label is made only for what its creation loads; releasing it at once gives back the
        // reference taken here.
        if (sg::SGLabelBMFont* label = font->createLabel()) {
            label->release();
        }
    }
    for (const std::shared_ptr<KXModelObjectButton>& button : store->getModelsOfKind<KXModelObjectButton>()) {
        button->resetInterval();
    }
    for (const std::shared_ptr<KXModelComponentHealth>& health : store->getModels<KXModelComponentHealth>()) {
        health->livesLeft = health->lives();
    }

    setGameLoaded(true);
    playerLog("loading screens");

    KXPScreensController* controller = KXPScreensController::shared();
    // Must come before showFirstScreen(), while the current UI screen is still the loading one.
    if (KXPScreenUi* loading = controller->currentUiScreen()) {
        loading->playScreenMusic();
    }
    showFirstScreen();
}

void KXPAppDelegate::showFirstScreen()
{
    KXPScreensController* controller = KXPScreensController::shared();
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    const int startSection = controller->startSectionId();
    if (startSection != 0) {
        // An id that finds no section ends up like a section without a world: world is null and
        // the "Load" connection below is tried.
        const std::shared_ptr<KXModelLevelSection> section =
            KXModelController::shared()->getModel<KXModelLevelSection>(static_cast<std::uint32_t>(startSection));
        const std::shared_ptr<KXModelScreenScene> world = section ? owningWorld(*section) : nullptr;
        if (world) {
            controller->setCurrentScene(world->key());
            if (sg::SGScene* scene = controller->currentScene()) {
                director->replaceScene(scene);
            }
            return;
        }
        // A start section without a world has nothing to show: the "Load" output is followed instead.
        playerLog("[KXPAppDelegate] start section %d has no world: following \"Load\"", startSection);
    }
    // The UI connection is tried only when no scene connection opens. Either may change the
    // current scene, so it is fetched afterwards; if there is none, the director keeps the scene
    // it has.
    if (controller->openSceneConnection("Load", true, KXPScreensController::ScoresSnapshot) ||
        controller->openUiConnection("Load", false)) {
        if (sg::SGScene* scene = controller->currentScene()) {
            director->replaceScene(scene);
        }
        return;
    }
    playerLog("ERROR! Failed to find ScreenScene attached to Start scene");
}

void KXPAppDelegate::applicationDidEnterBackground()
{
    if (KXPScreenScene* scene = KXPScreensController::shared()->currentSceneLayer()) {
        // The skip is requested only when this call is what pauses the scene, not when it was
        // paused already.
        if (!scene->isPaused()) {
            scene->skipNextInterstitial();
        }
        playerLog("[KXPAppDelegate] send game to pause");
        scene->pauseGame(nullptr);
    }
    // Saved now because a mobile system may end a suspended application without another call.
    KXPSettingsController::shared()->save();
    sg::SGDirector::sharedDirector()->stopAnimation();
    sg::experimental::AudioEngine::pauseAll();
    // A suspended application is silent: the music pauses too. Music paused by someone else (an
    // interstitial) or stopped is left as it is.
    sgaudio::SimpleAudioEngine* music = sgaudio::SimpleAudioEngine::sharedEngine();
    // Has to be read before the pause below, since applicationWillEnterForeground() relies on it
    // to know whose pause it is undoing.
    m_musicPausedInBackground = music->isBackgroundMusicPlaying();
    if (m_musicPausedInBackground) {
        music->pauseBackgroundMusic();
    }
}

void KXPAppDelegate::applicationWillEnterForeground()
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    // Comes first because the mute settings read below decide which sounds resume.
    settings->load();
    sg::SGDirector::sharedDirector()->startAnimation();
    if (!settings->isMuteEffects()) {
        sg::experimental::AudioEngine::resumeAll();
    }
    // Only the music the background paused comes back, and not while music is muted.
    if (m_musicPausedInBackground) {
        // Cleared even when music is muted, so a later return to the foreground does not resume it
        // on the strength of this old pause.
        m_musicPausedInBackground = false;
        if (!settings->isMuteBackground()) {
            sgaudio::SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
        }
    }
}

void KXPAppDelegate::wipeArchiveKey()
{
    // The characters are overwritten first because clear() only resets the length, and
    // shrink_to_fit() may release the buffer with its old content still in it.
    std::fill(m_archiveKey.begin(), m_archiveKey.end(), '\0');
    m_archiveKey.clear();
    m_archiveKey.shrink_to_fit();
}
