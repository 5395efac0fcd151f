/*
 * Builds a small graph of screen nodes, writes it to an archive, loads it back and walks it by
 * port name, as navigation between screens would. The fixture's writeGraph() fills an archive and
 * empties the shared store; load() then refills the store step by step from that file. The test
 * therefore sees just what the archive carried: nodes, their screens, keys, buttons and links. The
 * steps must run in that order, because writing and loading go through the same store.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXAttributeString.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "description/models/screens/KXNodeUIStart.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"

namespace {

// The shared instance outlives a single test, which is why the fixture clears it both before and
// after.
KXModelController* store()
{
    return KXModelController::shared();
}

void setKey(KXModel& screen, const std::string& key)
{
    // The cast is unchecked, so the screen must already have a "Key" attribute of the string type.
    static_cast<KXAttributeString*>(screen.attribute("Key"))->setValue(key, true);
}

// An output port of the node leading to the input of the target node.
void link(KXModel& from, const std::string& port, KXModel& to)
{
    // A port the node already has, such as "UI" on a world node, is reused; one like "Play" on the
    // menu is missing and gets created as an output.
    KXBaseAttribute* output = from.attribute(port);
    if (output == nullptr) {
        output = new KXAttribute(port, &from);
        output->setConnectionKind(KXAttributeConnectionOutput, true);
    }
    // Links end at the target's "Load" attribute, so several outputs can meet in one input, as the
    // two "UI" ports do at the Hud.
    output->connect(to.attribute("Load"), true);
}

class ScreenGraph : public ::testing::Test {
protected:
    void SetUp() override { store()->clear(); }
    void TearDown() override
    {
        // load() leaves the archive open, so it is closed here along with dropping the models.
        store()->closeArchive();
        store()->clear();
    }

    // Start -Load-> Menu; Menu -Play-> Level 1, -Shop-> Shop; Level 1 -UI-> Hud; Hud -Next-> Level 2;
    // Level 2 -UI-> Hud. Each node holds its screen; the menu holds its two buttons.
    std::string writeGraph()
    {
        kxtools::ArchiveWriter writer;
        auto settings = KXModelGeneralSettings::shared();
        static_cast<KXAttributeString*>(settings->attribute("User ID"))->setValue("graph", true);
        writer.addModel(settings);

        auto start = KXNodeUIStart::create("Start");
        auto menu = KXNodeUI::create("Menu node");
        auto shop = KXNodeUI::create("Shop node");
        auto hud = KXNodeUI::create("Hud node");
        auto level1 = KXNodeScene::create("Level 1 node");
        auto level2 = KXNodeScene::create("Level 2 node");
        // Held as KXBaseNode so that the start node, which has a class of its own, goes through
        // the same loop as the other interface nodes.
        const std::vector<std::pair<std::shared_ptr<KXBaseNode>, std::string>> interfaces = {
            {start, "Loading"}, {menu, "Menu"}, {shop, "Shop"}, {hud, "Hud"}};
        for (const auto& entry : interfaces) {
            auto screen = KXModelScreen::create();
            setKey(*screen, entry.second);
            entry.first->addChild(screen, true);
            // The screen is added before its node here, while the loop for worlds adds the node
            // first, so the archive holds parent and child in both orders.
            writer.addModel(screen).addModel(entry.first);
        }
        for (const auto& entry : std::vector<std::pair<std::shared_ptr<KXNodeScene>, std::string>>{
                 {level1, "Level 1"}, {level2, "Level 2"}}) {
            auto world = KXModelScreenScene::create();
            setKey(*world, entry.second);
            entry.first->addChild(world, true);
            writer.addModel(entry.first).addModel(world);
        }
        // The names equal the menu's port names, and their order matters: the test takes the first
        // button as "Play" and the second as "Shop".
        for (const char* name : {"Play", "Shop"}) {
            auto button = KXModelObjectButton::create(name);
            menu->screen()->addChild(button, true);
            writer.addModel(button);
        }
        // The nodes were handed to the writer before these links exist, so the links reach the
        // file only because the writer reads the models when writeArchive() runs.
        link(*start, "Load", *menu);
        link(*menu, "Play", *level1);
        link(*menu, "Shop", *shop);
        link(*level1, "UI", *hud);
        link(*hud, "Next", *level2);
        link(*level2, "UI", *hud);
        // A port to a node that is not written leads nowhere after loading.
        auto lost = KXNodeUI::create("Lost");
        link(*menu, "Credits", *lost);

        const std::string path = temp.file("graph.pkg");
        // The fifteen addModel() calls above, at two models per entry, spread over eight entries,
        // so a node and what it links to often sit in different ones.
        writer.setModelsPerEntry(2).writeArchive(path);
        // Empties the store of the originals, so that models found after loading come from the
        // file.
        store()->clear();
        return path;
    }

    void load(const std::string& path)
    {
        store()->setArchiveMode(true);
        store()->loadStartup(path, KXArchiveSettings::keyText());
        // Drops the models that startup left in the store; the loop below still reads on from the
        // same archive.
        store()->clear();
        // loadNextFromArchive() returns true once nothing is left to load. The limit of 1000 steps
        // keeps a loader that never finishes from hanging the test.
        for (int i = 0; i < 1000 && !store()->loadNextFromArchive(KXArchiveSettings::keyText()); ++i) {
            ASSERT_FALSE(store()->loadFailed()) << store()->lastError();
        }
        // Checked again because the loop body is skipped for the call that ends the loop, so a
        // failure in that last step would not be seen there.
        ASSERT_FALSE(store()->loadFailed()) << store()->lastError();
        ASSERT_EQ(store()->loadingProgress(), 100u);
    }

    // A member rather than a local of writeGraph(), because the archive file is still needed after
    // that method returns.
    kxtest::TempDir temp;
};

} // namespace

TEST_F(ScreenGraph, FollowsPortsFromTheStartNodeToWorldsAndInterfaceScreens)
{
    load(writeGraph());

    const std::vector<std::shared_ptr<KXNodeUIStart>> starts = store()->getModels<KXNodeUIStart>();
    ASSERT_EQ(starts.size(), 1u);
    const std::shared_ptr<KXNodeUIStart> start = starts.front();
    EXPECT_EQ(start->name(), "Start");
    // Menu, Shop and Hud; the node named "Lost" was never added to the writer.
    EXPECT_EQ(store()->getModels<KXNodeUI>().size(), 3u) << "start nodes have their own list";
    EXPECT_EQ(store()->getModels<KXNodeScene>().size(), 2u);

    // At the end of loading: "Load" as a world connection first, then as an interface connection.
    EXPECT_FALSE(start->worldTarget("Load"));
    const std::shared_ptr<KXNodeUI> menu = start->interfaceTarget("Load");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->screen());
    EXPECT_EQ(menu->screen()->key(), "Menu");
    // The lookup goes by the key of the node's screen, not by the node's name, which is "Menu
    // node".
    EXPECT_EQ(KXBaseNode::interfaceNodeWithKey("Menu"), menu);
    EXPECT_EQ(KXBaseNode::interfaceNodeWithKey("Loading"), start);

    // A button leads along the port named after it.
    const std::vector<std::shared_ptr<KXModelObject>> buttons = menu->screen()->objects();
    ASSERT_EQ(buttons.size(), 2u);
    const std::shared_ptr<KXNodeScene> level1 = menu->worldTarget(buttons[0]->name());
    ASSERT_TRUE(level1);
    ASSERT_TRUE(level1->scene());
    EXPECT_EQ(level1->scene()->key(), "Level 1");
    EXPECT_EQ(KXBaseModelScreenScene::sceneWithKey("Level 1"), level1->scene());
    EXPECT_EQ(KXBaseNode::worldNodeWithKey("Level 1"), level1);
    EXPECT_FALSE(menu->interfaceTarget(buttons[0]->name())) << "an interface switch needs an interface node";
    const std::shared_ptr<KXNodeUI> shop = menu->interfaceTarget(buttons[1]->name());
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->screen()->key(), "Shop");
    EXPECT_EQ(KXBaseModelScreen::screenWithKey("Shop"), shop->screen());

    // A world shows its interface screen along "UI"; from there on to the next world and back.
    const std::shared_ptr<KXNodeUI> hud = level1->interfaceTarget("UI");
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->screen()->key(), "Hud");
    const std::shared_ptr<KXNodeScene> level2 = hud->worldTarget("Next");
    ASSERT_TRUE(level2);
    EXPECT_EQ(level2->scene()->key(), "Level 2");
    // Comparing pointers shows that both worlds lead to one Hud node and not to two equal copies.
    EXPECT_EQ(level2->interfaceTarget("UI"), hud);
    // The input knows its incoming links too: one from Level 1 and one from Level 2.
    EXPECT_EQ(hud->attribute("Load")->links().size(), 2u);

    // The re-created ports are outputs the class never declared; missing ports lead nowhere.
    EXPECT_FALSE(menu->isBuiltInAttribute(menu->attribute("Play")));
    EXPECT_TRUE(level1->isBuiltInAttribute(level1->attribute("UI")));
    ASSERT_TRUE(menu->attribute("Credits")) << "a stored link to an unknown model still makes the port";
    EXPECT_TRUE(menu->attribute("Credits")->links().empty());
    EXPECT_FALSE(menu->target("Credits"));
    EXPECT_FALSE(hud->target("Pause"));
    // "Menu" is a key in use, but it belongs to an interface node, so the search among world nodes
    // finds nothing.
    EXPECT_FALSE(KXBaseNode::worldNodeWithKey("Menu"));
}
