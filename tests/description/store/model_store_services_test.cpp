/*
 * Checks the lookup and numbering services of the shared KXModelController: the data directory,
 * the id counter, and searches by exact class or by whole family. Models made through the store's
 * createModel are registered and can be found again by type, while a bare create() only takes an
 * id. The controller outlives each test, so the fixture clears it before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectButtonSwitch.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/store/KXModelController.h"

namespace {

class ModelStoreServicesTest : public ::testing::Test {
protected:
    void SetUp() override { store->clear(); }
    void TearDown() override
    {
        // The data path test expects to find "data" before it changes the directory, so the shared
        // store gets that value back here.
        store->setDataDirectory("data");
        store->clear();
    }
    KXModelController* store = KXModelController::shared();
};

} // namespace

TEST_F(ModelStoreServicesTest, DataPathIsACopyOfTheDataDirectory)
{
    EXPECT_EQ(store->dataPath(), "data");
    store->setDataDirectory("/srv/game/data");
    EXPECT_EQ(store->dataPath(), "/srv/game/data");
}

TEST_F(ModelStoreServicesTest, IdCounterSetterNeverGoesBelowARegisteredId)
{
    store->setIdCounter(500);
    EXPECT_EQ(KXModelSprite::create()->id(), 501u);
    auto kept = store->createModel<KXModelSprite>();
    ASSERT_EQ(kept->id(), 502u);
    // Asking for 10 while 502 is registered leaves the counter at 502, so the next id is 503. The
    // sprite that took 503 was never registered and does not hold the counter up: once 502 is
    // removed, 10 is accepted and 11 follows.
    store->setIdCounter(10);
    EXPECT_EQ(store->idCounter(), 502u);
    EXPECT_EQ(KXModelSprite::create()->id(), 503u);
    store->removeModel(kept);
    store->setIdCounter(10);
    EXPECT_EQ(KXModelSprite::create()->id(), 11u);
}

TEST_F(ModelStoreServicesTest, ModelsOfAFamilyComeClassByClassInRegistryOrder)
{
    auto image = store->createModel<KXModelObjectImage>();
    auto toggle = store->createModel<KXModelObjectButtonSwitch>();
    auto button = store->createModel<KXModelObjectButton>();
    auto secondToggle = store->createModel<KXModelObjectButtonSwitch>();
    store->createModel<KXModelSprite>();
    const std::vector<std::shared_ptr<KXModelObjectButton>> buttons = store->getModelsOfKind<KXModelObjectButton>();
    // Exact lists are untouched; the family list holds every button, each class's models together.
    EXPECT_EQ(store->getModels<KXModelObjectButton>().size(), 1u);
    ASSERT_EQ(buttons.size(), 3u);
    const auto& order = store->classNames();
    auto rank = [&order](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    // Which class comes first depends on the registry, so both orders are accepted. Within a
    // class, creation order must hold: toggle before secondToggle.
    if (rank("KXModelObjectButton") < rank("KXModelObjectButtonSwitch")) {
        EXPECT_EQ(buttons, (std::vector<std::shared_ptr<KXModelObjectButton>>{button, toggle, secondToggle}));
    } else {
        EXPECT_EQ(buttons, (std::vector<std::shared_ptr<KXModelObjectButton>>{toggle, secondToggle, button}));
    }
    // Two switches, one button and one image; the sprite is outside the family.
    EXPECT_EQ(store->getModelsOfKind<KXModelObject>().size(), 4u);
    EXPECT_TRUE(store->getModelsOfKind<KXModelLinker>().empty());
    (void)image;
}

TEST_F(ModelStoreServicesTest, ChildrenOfOneExactClass)
{
    auto parent = KXModelObject::create();
    auto first = KXModelLinker::create();
    auto object = KXModelObject::create();
    auto image = KXModelObjectImage::create();
    auto second = KXModelLinker::create();
    for (const auto& child : std::vector<KXModel::Pointer>{first, object, image, second}) {
        parent->addChild(child, true);
    }
    EXPECT_EQ(parent->children<KXModelLinker>(), (std::vector<std::shared_ptr<KXModelLinker>>{first, second}));
    // The image belongs to the KXModelObject family too, yet an exact class lookup leaves it out.
    EXPECT_EQ(parent->children<KXModelObject>(), (std::vector<std::shared_ptr<KXModelObject>>{object}));
    EXPECT_TRUE(parent->children<KXModelSprite>().empty());
}
