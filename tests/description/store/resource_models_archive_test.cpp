/*
 * Writes one archive holding general settings and linked resource models, then reads it back and
 * compares values, links and children. The fixture's build() creates the models and returns their
 * ids, because the store is cleared before loading and ids are the only way to find the reloaded
 * counterparts. Loading runs in two stages, a startup call that is given the path and then
 * repeated calls until the store reports that it is done. The controller is shared, so archive
 * mode and the open archive have to be undone after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/attributes/KXAttributeSize.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelAtlas.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"

namespace {

// Sets an attribute by its display name. The cast is unchecked and the lookup result is used
// directly, so the name must exist on the model and A must be the attribute's real type.
template <class A, class V>
void set(KXModel& model, const char* name, const V& value)
{
    static_cast<A*>(model.attribute(name))->setValue(value, true);
}

// The fields share one type and are filled by position in build(), so a changed order here must be
// repeated in its return statement; the compiler would not notice a mix-up.
struct Ids {
    std::uint32_t container, first, second, atlas, animation, font, sound, objectA, objectB, linker;
};

class ResourceModelsArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = KXModelController::shared();
        store->clear();
        store->setArchiveMode(true);
    }
    void TearDown() override
    {
        // The archive is closed and the store emptied while archive mode is still on; the mode is
        // switched off last, so later tests start without it.
        store->closeArchive();
        store->clear();
        store->setArchiveMode(false);
    }

    // Every class of the resource models at least once, with values other than the defaults.
    Ids build(kxtools::ArchiveWriter& writer)
    {
        auto settings = KXModelGeneralSettings::shared();
        auto first = KXModelSprite::create("first");
        set<KXAttributeSize>(*first, "Size", sg::SGSize(10, 20));
        set<KXAttributeRect>(*first, "Source Rect", sg::SGRect(1, 2, 3, 4));
        set<KXAttributeSize>(*first, "SourceSize", sg::SGSize(30, 40));
        set<KXAttributePoint>(*first, "Offset", sg::SGPoint(-1, 2));
        auto second = KXModelSprite::create("second");
        auto container = KXModelSpriteContainer::create("Run");
        // The float values used in this function, such as 0.5, 1.5 and 150, have exact binary
        // forms, so the checks after loading can use plain equality.
        set<KXAttributeFloat>(*container, "Animation Speed", 2.0f);
        set<KXAttributeFloat>(*container, "Duration", 0.5f);
        container->setExcludedFromAtlas(true);
        container->addChild(first, true);
        container->addChild(second, true);
        auto atlas = KXModelAtlas::create("Sheet");
        // The height is left unset on purpose of the check below, which expects the default of
        // 2048 beside the written width of 1024.
        set<KXAttributeFloat>(*atlas, "width", 1024.0f);
        set<KXAttributeFloat>(*atlas, "padding", 2.0f);
        // Both sprites are now children of the container and of the atlas, so the archive has to
        // restore two parents for each.
        atlas->addChild(first, true);
        atlas->addChild(second, true);
        auto objectA = KXModelObject::create("Wheel");
        set<KXAttributePoint>(*objectA, "Position", sg::SGPoint(5, 6));
        set<KXAttributeFloat>(*objectA, "Rotation", 30.0f);
        set<KXAttributePoint>(*objectA, "Scale", sg::SGPoint(2, 3));
        set<KXAttributeFloat>(*objectA, "Opacity", 0.5f);
        set<KXAttributeInt>(*objectA, "Z Depth", 4);
        set<KXAttributeBool>(*objectA, "Hidden", true);
        auto objectB = KXModelObject::create("Axle");
        auto animation = KXModelAnimation::create("Jump");
        set<KXAttributeFloat>(*animation, "Speed", 1.5f);
        animation->setDuration(2.0f);
        animation->setLoop(false);
        animation->addChild(objectA, true);
        auto linker = KXModelLinker::create("Motor");
        // The linker refers to objectA, which is also a child of the animation, and to objectB,
        // which has no parent here.
        linker->setObjects(objectA, objectB, true);
        set<KXAttributeFloat>(*linker, "Speed", 3.0f);
        set<KXAttributeFloat>(*linker, "Torque", 150.0f);
        set<KXAttributeBool>(*linker, "Button Activated", true);
        auto font = KXModelFont::create("Digits");
        auto sound = KXModelSound::create("Boom");
        // The list names models ahead of those they refer to, such as the linker before its
        // objects and the container before its sprites. It also puts second before first, so the
        // child order checked later must come from the parent and not from this list.
        writer.addModel(settings)
            .addModels({linker, objectB, animation, objectA, font, sound, atlas, container, second, first});
        return {container->id(), first->id(),   second->id(),  atlas->id(),   animation->id(),
                font->id(),      sound->id(),   objectA->id(), objectB->id(), linker->id()};
    }

    KXModelController* store = nullptr;
    kxtest::TempDir temp;
};

} // namespace

TEST_F(ResourceModelsArchiveTest, EveryClassReadsBackItsValuesLinksAndChildren)
{
    kxtools::ArchiveWriter writer;
    const Ids ids = build(writer);
    const std::string path = temp.file("data.pkg");
    writer.writeArchive(path);
    // Emptying the store ensures that what is found later was read from the file and not left over
    // from build().
    store->clear();
    store->loadStartup(path, KXArchiveSettings::keyText());
    // This drops whatever startup put in the store. The archive stays open, since the loop below
    // goes on reading without being given the path again.
    store->clear();
    bool done = false;
    // Each call advances the load and returns true once it has finished. The limit of 1000 calls
    // stops a load that neither finishes nor fails from hanging the test.
    for (int i = 0; i < 1000 && !done && !store->loadFailed(); ++i) {
        done = store->loadNextFromArchive(KXArchiveSettings::keyText());
    }
    ASSERT_TRUE(done) << store->lastError();

    auto container = store->getModel<KXModelSpriteContainer>(ids.container);
    auto first = store->getModel<KXModelSprite>(ids.first);
    auto second = store->getModel<KXModelSprite>(ids.second);
    // The pointers are used without further checks below, so the test must stop here if one is
    // null.
    ASSERT_TRUE(container && first && second);
    EXPECT_EQ(container->name(), "Run");
    EXPECT_EQ(container->animationSpeed(), 2.0f);
    EXPECT_EQ(container->duration(), 0.5f);
    EXPECT_TRUE(container->excludedFromAtlas());
    // Vectors of shared pointers compare by address, so the children must be the very instances
    // the store returns for these ids, in the order they were added.
    EXPECT_EQ(container->sprites(), (std::vector<std::shared_ptr<KXModelSprite>>{first, second}));
    EXPECT_TRUE(first->size().equals(sg::SGSize(10, 20)));
    EXPECT_TRUE(first->sourceRect().equals(sg::SGRect(1, 2, 3, 4)));
    EXPECT_TRUE(first->sourceSize().equals(sg::SGSize(30, 40)));
    EXPECT_TRUE(first->offset().equals(sg::SGPoint(-1, 2)));
    EXPECT_EQ(second->name(), "second");

    auto atlas = store->getModel<KXModelAtlas>(ids.atlas);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->width(), 1024.0f);
    EXPECT_EQ(atlas->height(), 2048.0f);
    EXPECT_EQ(atlas->padding(), 2.0f);
    // Container and atlas must share the same two sprite instances, not hold separate copies with
    // equal values.
    EXPECT_EQ(atlas->sprites(), container->sprites());

    auto animation = store->getModel<KXModelAnimation>(ids.animation);
    auto objectA = store->getModel<KXModelObject>(ids.objectA);
    auto objectB = store->getModel<KXModelObject>(ids.objectB);
    ASSERT_TRUE(animation && objectA && objectB);
    EXPECT_EQ(animation->speed(), 1.5f);
    EXPECT_EQ(animation->duration(), 2.0f);
    EXPECT_FALSE(animation->loop());
    EXPECT_EQ(animation->objects(), (std::vector<std::shared_ptr<KXModelObject>>{objectA}));
    EXPECT_EQ(objectA->name(), "Wheel");
    EXPECT_TRUE(objectA->position(0, 0).equals(sg::SGPoint(5, 6)));
    EXPECT_EQ(objectA->rotation(0, 0), 30.0f);
    EXPECT_TRUE(objectA->scale(0, 0).equals(sg::SGPoint(2, 3)));
    EXPECT_EQ(objectA->opacity(0, 0), 0.5f);
    EXPECT_EQ(objectA->zDepth(), 4);
    EXPECT_TRUE(objectA->hidden());
    // Nothing but the name was set on objectB, so it must come back with the defaults: visible and
    // at scale 1 by 1. This also shows that the values of objectA did not spread to it.
    EXPECT_FALSE(objectB->hidden());
    EXPECT_TRUE(objectB->scale(0, 0).equals(sg::SGPoint(1, 1)));

    auto linker = store->getModel<KXModelLinker>(ids.linker);
    ASSERT_TRUE(linker);
    EXPECT_EQ(linker->objectA(), objectA);
    EXPECT_EQ(linker->objectB(), objectB);
    EXPECT_EQ(linker->speed(), 3.0f);
    EXPECT_EQ(linker->torque(), 150.0f);
    EXPECT_TRUE(linker->buttonActivated());
    // Starting from objectB finds the linker too, so the link must be restored on the object's
    // side and not only inside the linker.
    EXPECT_EQ(collectLinkers(objectB, false), (std::vector<std::shared_ptr<KXModelLinker>>{linker}));

    auto font = store->getModel<KXModelFont>(ids.font);
    auto sound = store->getModel<KXModelSound>(ids.sound);
    ASSERT_TRUE(font && sound);
    EXPECT_EQ(font->name(), "Digits");
    EXPECT_EQ(sound->name(), "Boom");
    // Each sprite has two parents but must be in the store once, which makes two in total and not
    // four.
    EXPECT_EQ(store->getModelsOfKind<KXModelSprite>().size(), 2u);
}
