#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXBaseAttribute.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/menus/SGMenu.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/scheduling/SGScheduler.h"
#include "engine/sprites/SGSprite.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPObjectBackgroundLayer.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPScoreStore.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPObjectButton.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPSceneNavigation.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreensController.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/DirectorFixture.h"
#include "tests/support/StdoutCapture.h"

using kxtest::named;

namespace {

using kxtest::kHeight;
using kxtest::kStep;
using kxtest::kWidth;

std::string worldOne()
{
    return "World1";
}

// The sample game loaded from its files on a headless window; the game scene of "World1" runs on
// the director, whose scheduler is stepped at 1/60.
class LevelSectionsTest : public kxtest::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        registerSampleAssetClasses();
        KXPCurrentSceneName::setQuery(&worldOne);
        KXPScoreStore::clear();
        KXPPhysicsGuard::resetViolations();
        KXPGameplaySettings::shared()->setCurrentGameSpeed(0.0f);
    }
    void TearDown() override
    {
        // The test's navigation is gone with the test body.
        KXPScreenScene::setNavigation(nullptr);
        if (director != nullptr) {
            director->replaceScene(sg::SGScene::create());
            director->mainLoop();
            sg::SGPoolManager::sharedPoolManager()->pop();
        }
        KXPCurrentSceneName::setQuery(nullptr);
        KXPObjectAsset::resetHooks();
        DirectorFixture::TearDown();
    }

    // World1's scene made the running one (entered and reset).
    KXPScreenScene* present()
    {
        sg::SGScene* scene = KXPScreenScene::createScene("World1");
        if (scene == nullptr) {
            return nullptr;
        }
        director->runWithScene(scene);
        director->mainLoop();
        // The frame timer's first tick only starts its clock.
        frames(1);
        return dynamic_cast<KXPScreenScene*>(scene->getChildByTag(0));
    }
};

// The objects on the game field made for a section (tagged with their model ids).
int countSectionObjects(KXPScreenScene* scene, int sectionId, bool* anyActive)
{
    int count = 0;
    sg::SGArray* children = scene->camera()->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* asset = dynamic_cast<KXPObjectAsset*>(children->objectAtIndex(i));
        if (asset != nullptr && asset->sectionId() == sectionId) {
            ++count;
            if (anyActive != nullptr && (asset->isActive() || (asset->getBody() && asset->getBody()->IsEnabled()))) {
                *anyActive = true;
            }
        }
    }
    return count;
}

int countCharacters(KXPScreenScene* scene)
{
    int count = 0;
    sg::SGArray* children = scene->camera()->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* object = dynamic_cast<KXPObject*>(children->objectAtIndex(i));
        if (object != nullptr && object->getType() == KXPObjectTypeCharacter && object->getState() != KXPObjectStateRemoved) {
            ++count;
        }
    }
    return count;
}

}  // namespace

TEST_F(LevelSectionsTest, StartPlacementFillsTheHorizonAndChoicesFollowDistanceAndCooldown)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    auto start = named<KXModelLevelSection>("Start");
    auto jumps = named<KXModelLevelSection>("Jumps");
    auto later = named<KXModelLevelSection>("Later");
    ASSERT_TRUE(start && jumps && later);
    // Entering reset the scene: Start (1136) placed and made, then the only candidate at 1136, Jumps
    // (900), which carries the placement past the 1400 horizon.
    EXPECT_EQ(KXPScreensController::shared()->startSectionId(), static_cast<int>(start->id()));
    EXPECT_FLOAT_EQ(scene->nextSectionAt(), 2036.0f);
    EXPECT_FLOAT_EQ(jumps->placementOffset(), 1136.0f);
    EXPECT_TRUE(scene->creationQueue().empty());
    // The hero, five floors and the signal lamp.
    EXPECT_EQ(countSectionObjects(scene, static_cast<int>(start->id()), nullptr), 7);
    bool anyActive = false;
    EXPECT_GE(countSectionObjects(scene, static_cast<int>(jumps->id()), &anyActive), 1);
    EXPECT_TRUE(anyActive);
    EXPECT_EQ(countCharacters(scene), 1);

    // Before "Later"'s start distance only Jumps qualifies; from it on both do.
    const auto at0 = scene->candidateSections(true, 0.0f);
    ASSERT_EQ(at0.size(), 1u);
    EXPECT_EQ(scene->levelSections()[at0[0]], jumps);
    EXPECT_EQ(scene->candidateSections(true, 2500.0f).size(), 2u);

    // Every candidate cooling: empty rounds lower the counters until Later comes back first.
    jumps->setCooldownCounter(5);
    later->setCooldownCounter(2);
    EXPECT_EQ(scene->chooseNextSection(2500.0f), later);
    EXPECT_EQ(later->cooldownCounter(), 2);  // its "Play Cooldown" again
    EXPECT_EQ(jumps->cooldownCounter(), 3);

    // Nothing allowed at all (before every start distance): 21 rounds, then no section.
    jumps->setCooldownCounter(30);
    later->setCooldownCounter(0);
    EXPECT_EQ(scene->chooseNextSection(-10.0f), nullptr);
    EXPECT_EQ(jumps->cooldownCounter(), 9);
    jumps->setCooldownCounter(0);
    later->setCooldownCounter(0);
}

TEST_F(LevelSectionsTest, InAVeryWideViewEverySectionIsPlacedBeyondItsRightEdge)
{
    // 19 times as wide as tall: the design's height fills the view, which shows 5512 points of the
    // field beside the design area on either side.
    auto* view = static_cast<sg::SGEGLView*>(director->getOpenGLView());
    view->setFrameSize(1900, 100);
    view->setDesignResolutionSize(kWidth, kHeight, sg::kScreenFitFixedHeight);
    const float spare = director->getDesignOriginOffset().x;
    ASSERT_GT(spare, 5000.0f);
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    // The start fills the view; each section added later starts beyond its right edge.
    EXPECT_GE(scene->nextSectionAt(), kWidth + spare);
    // Until the runner's fall ends the run.
    int added = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const float before = scene->nextSectionAt();
        frames(1);
        if (scene->nextSectionAt() != before) {
            ++added;
            const float rightEdge = kWidth + spare - scene->camera()->getPosition().x;
            EXPECT_GE(before, rightEdge) << "frame " << frame;
        }
    }
    EXPECT_GE(added, 1);
}

TEST_F(LevelSectionsTest, LongSectionIsMadeTwentyAtATimeAndWaitsAtTheBack)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    while (!scene->processObjectCreationQueue()) {
    }
    auto jumps = named<KXModelLevelSection>("Jumps");
    auto floor = named<KXModelObjectAssetUnit>("Floor 1");
    ASSERT_TRUE(jumps && floor);
    // Jumps' six objects and 40 floors: 46 children.
    auto longSection = std::static_pointer_cast<KXModelLevelSection>(jumps->clone(false, true));
    for (int i = 0; i < 40; ++i) {
        longSection->addChild(floor->clone(true, true), false);
    }
    ASSERT_EQ(longSection->objects().size(), 46u);
    auto shortSection = std::static_pointer_cast<KXModelLevelSection>(jumps->clone(false, true));
    const int longId = static_cast<int>(longSection->id());
    ASSERT_NE(longId, static_cast<int>(jumps->id()));

    EXPECT_FLOAT_EQ(scene->addLevelSection(longSection, 5000.0f), 900.0f);
    scene->addLevelSection(shortSection, 6000.0f);
    ASSERT_EQ(scene->creationQueue().size(), 2u);
    EXPECT_FLOAT_EQ(scene->creationQueue()[0].offset.x, 5000.0f);

    const std::vector<bool> results{false, true, false, true};
    // Children handled: 20, 20 (the short section in between), 40, 46; every one becomes an object.
    const std::vector<int> made{20, 20, 40, 46};
    for (std::size_t call = 0; call < results.size(); ++call) {
        EXPECT_EQ(scene->processObjectCreationQueue(), results[call]) << call;
        bool anyActive = false;
        EXPECT_EQ(countSectionObjects(scene, longId, &anyActive), made[call]) << call;
        EXPECT_EQ(anyActive, call == 3) << call;
        if (call == 0) {
            // The long section waits behind the short one, at its 21st child.
            ASSERT_EQ(scene->creationQueue().size(), 2u);
            EXPECT_EQ(scene->creationQueue().back().section, longSection);
            EXPECT_EQ(scene->creationQueue().back().next, 20u);
        }
    }
    EXPECT_TRUE(scene->creationQueue().empty());
    EXPECT_TRUE(scene->processObjectCreationQueue());
}

TEST_F(LevelSectionsTest, CharactersOnlyFromTheStartSectionOrTheInitSections)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    while (!scene->processObjectCreationQueue()) {
    }
    auto start = named<KXModelLevelSection>("Start");
    auto hero = named<KXModelObjectAssetCharacter>("Hero");
    ASSERT_TRUE(start && hero);
    const int before = countCharacters(scene);
    // Another section is the start: the hero of "Start" is not made by the queue.
    KXPScreensController::shared()->setStartSectionId(static_cast<int>(start->id()) + 1000);
    EXPECT_EQ(scene->createObject(hero, static_cast<int>(start->id()), sg::SGPoint(0.0f, 0.0f), true), nullptr);
    EXPECT_EQ(countCharacters(scene), before);
    // At the start the init sections of the world give their characters, at their design place.
    KXPScreensController::shared()->setStartSectionId(static_cast<int>(start->id()));
    if (before == 0) {
        scene->createStartCharacters(static_cast<int>(start->id()));
        EXPECT_EQ(countCharacters(scene), 1);
    }
    KXPObjectAsset* made = scene->createObject(hero, static_cast<int>(start->id()), sg::SGPoint(100.0f, 0.0f), true);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->getPosition().x, hero->position(0, 0.0f).x + 100.0f);
    EXPECT_EQ(made->getTag(), static_cast<int>(hero->id()));
    // No section with that id: nothing is made.
    scene->createStartCharacters(-5);
}

TEST_F(LevelSectionsTest, EmptyAndZeroSizedInputsNeverStallOrDivide)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    while (!scene->processObjectCreationQueue()) {
    }
    EXPECT_EQ(scene->addLevelSection(nullptr, 10.0f), 0.0f);
    EXPECT_TRUE(scene->creationQueue().empty());
    EXPECT_EQ(scene->createObject(nullptr, 0, sg::SGPoint(0.0f, 0.0f), false), nullptr);
    // A section without children completes at the first call.
    auto empty = std::make_shared<KXModelLevelSection>("Empty");
    EXPECT_EQ(scene->addLevelSection(empty, 0.0f), 0.0f);
    EXPECT_TRUE(scene->processObjectCreationQueue());
    // A limit below 1 still moves on, one child per call.
    auto jumps = named<KXModelLevelSection>("Jumps");
    scene->addLevelSection(jumps, 3000.0f);
    for (int i = 0; i < 6; ++i) {
        scene->processCreationQueue(0);
    }
    scene->processCreationQueue(0);
    EXPECT_TRUE(scene->creationQueue().empty());
    // The checkpoint search ends even when nothing ahead can hold a checkpoint.
    scene->activateNextCheckpoint();
    EXPECT_EQ(scene->findCheckpointPowerup(nullptr), nullptr);
}

// A restart while a long section is half made: the queued record lets go of its objects, which
// then belong to no one but whoever still holds them.
TEST_F(LevelSectionsTest, RestartWhileALongSectionIsHalfMadeLetsItsObjectsGo)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    while (!scene->processObjectCreationQueue()) {
    }
    auto jumps = named<KXModelLevelSection>("Jumps");
    auto floor = named<KXModelObjectAssetUnit>("Floor 1");
    ASSERT_TRUE(jumps && floor);
    auto longSection = std::static_pointer_cast<KXModelLevelSection>(jumps->clone(false, true));
    for (int i = 0; i < 40; ++i) {
        longSection->addChild(floor->clone(true, true), false);
    }
    scene->addLevelSection(longSection, 5000.0f);
    ASSERT_FALSE(scene->processObjectCreationQueue());
    ASSERT_EQ(scene->creationQueue().size(), 1u);
    sg::SGArray* queued = scene->creationQueue().front().objects;
    ASSERT_NE(queued, nullptr);
    ASSERT_EQ(queued->count(), 20u);
    sg::SGObject* made = queued->objectAtIndex(queued->count() - 1);
    queued->retain();
    made->retain();
    // The frame's pool lets go of what it was given, as at the end of a frame.
    sg::SGPoolManager::sharedPoolManager()->pop();

    scene->resetScene();
    EXPECT_TRUE(scene->creationQueue().empty());
    EXPECT_EQ(queued->getReferenceCount() - queued->getAutoreleaseCount(), 1u) << "the queue still holds the record's objects";
    queued->release();
    EXPECT_EQ(made->getReferenceCount() - made->getAutoreleaseCount(), 1u) << "a queued object outlives the restart";
    made->release();
}

namespace {

// An attribute of a model from its text form, as the editor's property lists give it.
void setText(const std::shared_ptr<KXModel>& model, const char* key, const std::string& text)
{
    KXBaseAttribute* attribute = model->attribute(key);
    ASSERT_NE(attribute, nullptr) << key;
    sg::SGDictionary* form = sg::SGDictionary::create();
    form->setObject(sg::SGString::create(text), "value");
    attribute->initWithDictionary(form);
}

// A model-reference attribute pointing at a registered model.
void refer(const std::shared_ptr<KXModel>& model, const char* key, const std::shared_ptr<KXModel>& target)
{
    KXBaseAttribute* attribute = model->attribute(key);
    ASSERT_NE(attribute, nullptr) << key;
    sg::SGDictionary* form = sg::SGDictionary::create();
    form->setObject(sg::SGString::create(std::to_string(target->id())), "value");
    attribute->initConnectionWithDictionary(form);
}

// The button of the section menu made for a model on the game field, or null.
KXPObjectButton* fieldButton(KXPScreenScene* scene, const std::shared_ptr<KXModel>& model, sg::SGMenu** menuOut)
{
    sg::SGArray* children = scene->camera()->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* menu = dynamic_cast<sg::SGMenu*>(children->objectAtIndex(i));
        if (menu == nullptr || menu->getTag() != 100 || menu->getChildren() == nullptr) {
            continue;
        }
        for (unsigned int j = 0; j < menu->getChildren()->count(); ++j) {
            auto* button = dynamic_cast<KXPObjectButton*>(menu->getChildren()->objectAtIndex(j));
            if (button != nullptr && static_cast<const KXModel*>(button->model().get()) == model.get()) {
                *menuOut = menu;
                return button;
            }
        }
    }
    return nullptr;
}

sg::sgColor3B colorOf(sg::SGNode* node)
{
    auto* sprite = dynamic_cast<sg::SGSprite*>(node);
    return sprite != nullptr ? sprite->getColor() : sg::sgColor3B{1, 2, 3};
}

} // namespace

// A button placed in a level section is a plain button: grey copies of its image for the selected and
// disabled looks (never "Image Selected"), or a transparent square alone, and no interval rule.
TEST_F(LevelSectionsTest, ButtonsOnTheGameFieldAreAlwaysBuiltWithGreyCopiesOfTheirImage)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    while (!scene->processObjectCreationQueue()) {
    }
    auto jumps = named<KXModelLevelSection>("Jumps");
    auto image = named<KXModelSpriteContainer>("Button Green");
    auto pressed = named<KXModelSpriteContainer>("Button Green Pressed");
    ASSERT_TRUE(jumps && image && pressed);
    KXModelController* store = KXModelController::shared();
    auto section = std::static_pointer_cast<KXModelLevelSection>(jumps->clone(false, true));
    const auto pictured = store->createModel("KXModelObjectButton");
    const auto plain = store->createModel("KXModelObjectButton");
    ASSERT_TRUE(pictured && plain);
    store->addModel(pictured, -1);
    store->addModel(plain, -1);
    refer(pictured, "Image", image);
    refer(pictured, "Image Selected", pressed);
    // Due only at the 2nd, 5th... showing on a screen; on the game field it does not count.
    setText(pictured, "Interval", "3");
    setText(pictured, "Z Depth", "7");
    setText(plain, "Interval", "0.5");
    section->addChild(pictured, false);
    section->addChild(plain, false);

    scene->addLevelSection(section, 5000.0f);
    while (!scene->processObjectCreationQueue()) {
    }

    sg::SGMenu* menu = nullptr;
    KXPObjectButton* button = fieldButton(scene, pictured, &menu);
    ASSERT_NE(button, nullptr) << "an \"Interval\" does not keep a button off the game field";
    EXPECT_EQ(menu->getParent(), scene->camera());
    EXPECT_EQ(menu->getZOrder(), 7);
    EXPECT_EQ(menu->getTouchPriority(), -7);
    EXPECT_EQ(button->target(), scene);
    ASSERT_NE(button->getNormalImage(), nullptr);
    ASSERT_NE(button->getSelectedImage(), nullptr);
    ASSERT_NE(button->getDisabledImage(), nullptr);
    const sg::sgColor3B normal = colorOf(button->getNormalImage());
    const sg::sgColor3B selected = colorOf(button->getSelectedImage());
    const sg::sgColor3B disabled = colorOf(button->getDisabledImage());
    EXPECT_EQ(std::vector<int>({normal.r, normal.g, normal.b}), std::vector<int>({255, 255, 255}));
    EXPECT_EQ(std::vector<int>({selected.r, selected.g, selected.b}), std::vector<int>({128, 128, 128}))
        << "a grey copy of \"Image\", not \"Image Selected\"";
    EXPECT_EQ(std::vector<int>({disabled.r, disabled.g, disabled.b}), std::vector<int>({60, 60, 60}));
    EXPECT_TRUE(button->isVisible());

    KXPObjectButton* square = fieldButton(scene, plain, &menu);
    ASSERT_NE(square, nullptr) << "an \"Interval\" between 0 and 1 is never due on a screen, yet built here";
    auto* sprite = dynamic_cast<sg::SGSprite*>(square->getNormalImage());
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 100.0f);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 100.0f);
    EXPECT_EQ(square->getSelectedImage(), nullptr);
    EXPECT_EQ(square->getDisabledImage(), nullptr);
}
