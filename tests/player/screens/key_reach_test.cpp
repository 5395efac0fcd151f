#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/SGArray.h"
#include "engine/menus/SGMenuItem.h"
#include "engine/menus/SGMenuItemSprite.h"
#include "engine/nodes/SGNode.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPHighlightFrame.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPObjectCharacterSelector.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "tests/player/screens/ScreensFixture.h"
#include "tests/support/TempDir.h"

namespace {

using kxtest::NoValues;

constexpr int kUp = 12;
constexpr int kDown = 13;
constexpr int kLeft = 14;
constexpr int kRight = 15;

// Enabled, and visible with every parent up to the screen.
bool shown(const sg::SGMenuItem* item, const KXPScreen* screen)
{
    if (!item->isEnabled()) {
        return false;
    }
    for (const sg::SGNode* node = item; node != nullptr && node != screen; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

// Every menu item under the node, in tree order.
void collectItems(sg::SGNode* node, std::vector<sg::SGMenuItem*>& items)
{
    sg::SGArray* children = node->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* child = static_cast<sg::SGNode*>(children->objectAtIndex(i));
        if (auto* item = dynamic_cast<sg::SGMenuItem*>(child)) {
            items.push_back(item);
        }
        collectItems(child, items);
    }
}

// Where a player sees the item: its position on the window.
std::string placeOf(sg::SGMenuItem* item)
{
    const sg::SGPoint at = item->getParent()->convertToWorldSpace(item->getPosition());
    std::ostringstream text;
    text << "(" << at.x << ", " << at.y << ")";
    return text.str();
}

KXPObjectCharacterSelector* selectorOf(KXPScreen* screen)
{
    for (const KXPScreen::NodeEntry& entry : screen->nodeMap()) {
        if (auto* selector = dynamic_cast<KXPObjectCharacterSelector*>(entry.second)) {
            return selector;
        }
    }
    return nullptr;
}

// The sample game's screens through the screens controller with the real game scene, the progress in
// a folder of the test's own; the arrows are the screens' own moveHighlight.
class KeyReachTest : public kxtest::ScreensFixture {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        registerSampleAssetClasses();
        KXPInterfaceValues::setShared(&values);
        KXPScoreStore::clear();
        KXLockStates::clear();
        startScreens();
    }
    void TearDown() override
    {
        stopScreens();
        KXPSettingsController::destroy();
        KXPInterfaceValues::setShared(nullptr);
        KXPScoreStore::clear();
        KXPObjectAsset::resetHooks();
        DirectorFixture::TearDown();
    }

    // The interface screen shown for a world (its "UI" screen when the interface is empty) or alone.
    KXPScreenUi* open(const std::string& world, const std::string& interface)
    {
        controller->navigate(world, interface, 0);
        runCurrentScene();
        frames(30);
        return runningUi();
    }

    // The shown items of the screen.
    static std::vector<sg::SGMenuItem*> shownItems(KXPScreen* screen)
    {
        std::vector<sg::SGMenuItem*> all;
        collectItems(screen->nodeContainer(), all);
        std::vector<sg::SGMenuItem*> items;
        for (sg::SGMenuItem* item : all) {
            if (shown(item, screen)) {
                items.push_back(item);
            }
        }
        return items;
    }
    static void clearHighlights(KXPScreen* screen)
    {
        std::vector<sg::SGMenuItem*> all;
        collectItems(screen->nodeContainer(), all);
        for (sg::SGMenuItem* item : all) {
            if (item->isHighlighted()) {
                item->setHighlighted(false);
            }
        }
    }
    // The highlighted shown item, or null.
    static sg::SGMenuItem* highlighted(KXPScreen* screen)
    {
        for (sg::SGMenuItem* item : shownItems(screen)) {
            if (item->isHighlighted()) {
                return item;
            }
        }
        return nullptr;
    }

    // Fails for each shown item that some other shown item cannot reach by arrows.
    static void expectEveryItemReachable(KXPScreen* screen)
    {
        const std::vector<sg::SGMenuItem*> items = shownItems(screen);
        ASSERT_FALSE(items.empty());
        std::map<sg::SGMenuItem*, std::set<sg::SGMenuItem*>> next;
        for (sg::SGMenuItem* from : items) {
            for (int direction : {kUp, kDown, kLeft, kRight}) {
                clearHighlights(screen);
                from->setHighlighted(true);
                screen->moveHighlight(direction);
                sg::SGMenuItem* to = highlighted(screen);
                ASSERT_NE(to, nullptr) << "an arrow from " << placeOf(from) << " dropped the highlight";
                next[from].insert(to);
            }
        }
        clearHighlights(screen);
        for (sg::SGMenuItem* start : items) {
            std::set<sg::SGMenuItem*> reached = {start};
            std::vector<sg::SGMenuItem*> queue = {start};
            while (!queue.empty()) {
                sg::SGMenuItem* at = queue.back();
                queue.pop_back();
                for (sg::SGMenuItem* to : next[at]) {
                    if (reached.insert(to).second) {
                        queue.push_back(to);
                    }
                }
            }
            for (sg::SGMenuItem* item : items) {
                EXPECT_TRUE(reached.count(item) == 1)
                    << "no arrows lead from " << placeOf(start) << " to " << placeOf(item);
            }
        }
    }

    kxtest::TempDir dir;
    NoValues values;
};

// Each screen of the sample, the shop with its strip turned to a locked character so that the unlock
// plate shows: every shown button leads to every other by some arrows.
TEST_F(KeyReachTest, EveryShownButtonOfEachSampleScreenIsReachedByTheArrows)
{
    struct Case {
        const char* world;
        const char* interface;
    };
    const Case cases[] = {{"", "Menu"},           {"", "Shop"},      {"World1", ""},  {"World1", "Pause"},
                          {"World1", "GameOver"}, {"Gallery", ""},   {"World4", ""},  {"World2", ""},
                          {"Portals", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.world) + " / " + c.interface);
        KXPScreenUi* screen = open(c.world, c.interface);
        ASSERT_NE(screen, nullptr);
        if (KXPObjectCharacterSelector* selector = selectorOf(screen)) {
            selector->setCurrentIndex(1);
            frames(10);
            ASSERT_NE(selector->unlockButton(), nullptr);
            ASSERT_TRUE(shown(selector->unlockButton(), screen)) << "the strip's unlock plate shows";
        }
        expectEveryItemReachable(screen);
    }
}

// The strip's unlock plate: the arrows highlight it (with the yellow frame), and the screen's press
// of the highlighted button unlocks the character with the coins the wallet holds.
TEST_F(KeyReachTest, TheStripsUnlockPlateTakesTheHighlightAndItsPress)
{
    KXPScreenUi* shop = open("", "Shop");
    ASSERT_NE(shop, nullptr);
    KXPObjectCharacterSelector* selector = selectorOf(shop);
    ASSERT_NE(selector, nullptr);
    ASSERT_FALSE(KXPSettingsController::shared()->isCharacterUnlocked(1));
    selector->setCurrentIndex(1);
    frames(10);
    sg::SGMenuItemSprite* plate = selector->unlockButton();
    ASSERT_NE(plate, nullptr);
    ASSERT_TRUE(shown(plate, shop));

    // From every shown item some arrows lead to the plate; walked from the first arrow's start.
    clearHighlights(shop);
    std::set<sg::SGMenuItem*> seen;
    std::vector<sg::SGMenuItem*> queue = {nullptr};
    bool reached = false;
    while (!queue.empty() && !reached) {
        sg::SGMenuItem* from = queue.back();
        queue.pop_back();
        for (int direction : {kUp, kDown, kLeft, kRight}) {
            clearHighlights(shop);
            if (from != nullptr) {
                from->setHighlighted(true);
            }
            shop->moveHighlight(direction);
            sg::SGMenuItem* to = highlighted(shop);
            if (to == plate) {
                reached = true;
                break;
            }
            if (to != nullptr && seen.insert(to).second) {
                queue.push_back(to);
            }
        }
    }
    ASSERT_TRUE(reached) << "no arrows lead to the unlock plate";
    EXPECT_TRUE(plate->isHighlighted());
    EXPECT_NE(KXPHighlightFrame::of(plate), nullptr) << "the plate shows the yellow frame";

    KXPScoreStore::global().coins.total = 1000;
    KXPScoreStore::global().coins.current = 1000;
    shop->pressHighlightedButton();
    frames(2);
    EXPECT_TRUE(KXPSettingsController::shared()->isCharacterUnlocked(1)) << "Return on the plate unlocks";
    EXPECT_FALSE(plate->isHighlighted()) << "the plate hid with its character unlocked";
    EXPECT_EQ(KXPHighlightFrame::of(plate), nullptr);
}

// A highlighted button that hides, that is disabled or whose parent hides loses the highlight at the
// next frame, and the screen's press passes it over meanwhile.
TEST_F(KeyReachTest, TheHighlightLeavesAButtonThatHidesOrIsDisabled)
{
    KXPScreenUi* menu = open("", "Menu");
    ASSERT_NE(menu, nullptr);
    KXPObjectButton* shopButton = buttonNamed(menu, "Shop");
    ASSERT_NE(shopButton, nullptr);
    struct Case {
        const char* name;
        void (*hide)(KXPObjectButton*, bool);
    };
    const Case cases[] = {
        {"hidden", [](KXPObjectButton* b, bool off) { b->setVisible(!off); }},
        {"disabled", [](KXPObjectButton* b, bool off) { b->setEnabled(!off); }},
        {"layer hidden", [](KXPObjectButton* b, bool off) { b->getParent()->setVisible(!off); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearHighlights(menu);
        shopButton->setHighlighted(true);
        ASSERT_NE(shopButton->highlightFrame(), nullptr);
        c.hide(shopButton, true);
        menu->pressHighlightedButton();
        frames(1);
        EXPECT_FALSE(menu->hasDeferredAction()) << "the press passed over the button";
        EXPECT_EQ(KXPScreen::currentScreen(), menu);
        EXPECT_FALSE(shopButton->isHighlighted());
        EXPECT_EQ(shopButton->highlightFrame(), nullptr);
        c.hide(shopButton, false);
        frames(1);
        EXPECT_FALSE(shopButton->isHighlighted()) << "shown again, it does not take the highlight back";
    }
}

} // namespace
