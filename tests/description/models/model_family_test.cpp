/*
 * Checks how models are copied, listed by type, named and given collision shapes. The tests build
 * small trees with addChild, clone them with two flags (copy the children, register the copy) and
 * compare the result with the source by pointer, so sharing and copying are told apart.
 * Registration is judged through the one shared store, which no test here clears; expectations on
 * store lists and numbered names therefore depend on what ran earlier in the process. The helpers
 * turn polygons into comparable corner lists and read or set the two ends of a linker.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "description/attributes/KXAttributeObject.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/components/KXModelComponentSpawner.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectGroup.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/models/objects/KXModelObjectLogic.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/objects/KXModelObjectTeleport.h"
#include "description/models/objects/KXModelObjectTrail.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "description/models/screens/KXNodeUIStart.h"
#include "description/models/shapes/KXModelCircle.h"
#include "description/store/KXModelController.h"

namespace {

KXModelController* store()
{
    return KXModelController::shared();
}

// The lookup goes by id but the result is compared by pointer, so another model found under the
// same id does not count as this one being registered.
bool registered(const KXModel::Pointer& model)
{
    return store()->getModel(model->id()) == model;
}

using Corners = std::vector<std::pair<float, float>>;

// Turns the points into float pairs, which compare with ==. The order of the points is kept and so
// is part of each comparison.
Corners corners(const std::shared_ptr<KXModelPolygon>& polygon)
{
    Corners result;
    for (const sg::SGPoint& point : polygon->points()) {
        result.emplace_back(point.x, point.y);
    }
    return result;
}

// Corners run from (-half, -half) along the lower y edge and round: square(5) is (-5,-5), (5,-5),
// (5,5), (-5,5), a shape 10 wide.
Corners square(float half)
{
    return {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
}

bool is60(const sg::SGSize& size)
{
    return size.width == 60.0f && size.height == 60.0f;
}

// A linker whose "Object A" and "Object B" hold the two objects.
std::shared_ptr<KXModelLinker> joining(const std::shared_ptr<KXModelObject>& a, const std::shared_ptr<KXModelObject>& b)
{
    const std::shared_ptr<KXModelLinker> linker = KXModelLinker::create();
    for (const auto& end : {std::make_pair("Object A", a), std::make_pair("Object B", b)}) {
        auto* attribute = dynamic_cast<KXAttributeObject*>(linker->attribute(end.first));
        // An end the linker does not have yet is created with the linker as its owner argument.
        // The raw pointer is dropped afterwards; end() finds the attribute again by its name.
        if (attribute == nullptr) {
            attribute = new KXAttributeObject(end.first, linker.get());
        }
        attribute->setValue(end.second, true);
    }
    return linker;
}

// Gives null both for a missing attribute and for one without an object, so a comparison with an
// expected object fails in either case.
std::shared_ptr<KXModelObject> end(const KXModel& linker, const char* name)
{
    auto* attribute = dynamic_cast<KXAttributeObject*>(linker.attribute(name));
    return attribute != nullptr ? attribute->value() : nullptr;
}

} // namespace

TEST(ModelClone, DeepCopiesAreRegisteredLikeTheirSources)
{
    const std::shared_ptr<KXModelObject> object = KXModelObject::create();
    const std::shared_ptr<KXModelComponentHealth> health = KXModelComponentHealth::create();
    object->addChild(health, true);
    // Adding the parent must register the child as well; the clone checks below rely on a
    // registered child.
    store()->addModel(object);
    ASSERT_TRUE(registered(health));

    // The second flag covers the top model alone here: the copy itself stays out of the store, yet
    // its child is registered because the source child is.
    const KXModel::Pointer top = object->clone(true, false);
    EXPECT_FALSE(registered(top));
    ASSERT_EQ(top->children().size(), 1u);
    EXPECT_TRUE(registered(top->children()[0]));

    const KXModel::Pointer registeredTop = object->clone(true, true);
    EXPECT_TRUE(registered(registeredTop));

    // The source was not put in the store, so asking for a registered copy has no effect: both
    // conditions are needed.
    const std::shared_ptr<KXModelObject> loose = KXModelObject::create();
    EXPECT_FALSE(registered(loose->clone(true, true)));
}

TEST(ModelClone, TypedChildListsHoldTheCopiedChildren)
{
    const std::shared_ptr<KXModelObject> object = KXModelObject::create();
    object->addChild(KXModelSprite::create(), true);
    object->addChild(KXModelComponentHealth::create(), true);
    ASSERT_EQ(object->components().size(), 1u);
    const auto copy = std::static_pointer_cast<KXModelObject>(object->clone(true, false));
    ASSERT_EQ(copy->components().size(), 1u);
    // The sprite was added first and is no component, so the health copy is child 1 but component
    // 0. The typed list must point at the copied child, not at the source's.
    EXPECT_EQ(copy->components()[0], copy->children()[1]);
    EXPECT_NE(copy->components()[0], object->components()[0]);

    // Sprite lists take exactly sprites; object lists any kind of object.
    const std::shared_ptr<KXModelSpriteContainer> container = KXModelSpriteContainer::create();
    container->addChild(KXModelSprite::create(), true);
    container->addChild(KXModelObject::create(), true);
    EXPECT_EQ(container->sprites().size(), 1u);
    const std::shared_ptr<KXModelAnimation> animation = KXModelAnimation::create();
    animation->addChild(KXModelObjectLight::create(), true);
    animation->addChild(KXModelSprite::create(), true);
    ASSERT_EQ(animation->objects().size(), 1u);
    // Child 0 is the light. Removing it must also take it out of the typed list, which would
    // otherwise still hold a removed object.
    animation->removeChild(animation->children()[0], true);
    EXPECT_TRUE(animation->objects().empty());
}

TEST(ModelClone, StoreListsACircleOnlyUnderItsOwnClass)
{
    const std::shared_ptr<KXModelCircle> circle = store()->createModel<KXModelCircle>();
    EXPECT_TRUE(circle->isKindOf(KXModelPolygon::staticType()));
    EXPECT_NE(circle->typeId(), KXModelPolygon::staticType());
    // The list goes by exact class, so a circle is not found as a polygon although isKindOf
    // accepts it. The empty list also needs that no plain polygon was registered earlier; the same
    // holds for the single circle and for the plain screens below.
    EXPECT_TRUE(store()->getModels<KXModelPolygon>().empty());
    EXPECT_EQ(store()->getModels<KXModelCircle>().size(), 1u);
    const std::shared_ptr<KXModelScreenScene> world = store()->createModel<KXModelScreenScene>();
    EXPECT_TRUE(world->isKindOf(KXModelScreen::staticType()));
    EXPECT_TRUE(store()->getModels<KXModelScreen>().empty());
}

TEST(ModelClone, GroupCopiesHaveNoMembers)
{
    const std::shared_ptr<KXModelObjectGroup> group = KXModelObjectGroup::create();
    group->addChild(KXModelObject::create(), true);
    store()->addModel(group);
    // Members are left out whichever way the group is cloned; the deep flag makes no difference,
    // while the name and the registration work as usual.
    for (bool deep : {false, true}) {
        const KXModel::Pointer copy = group->clone(deep, true);
        EXPECT_EQ(copy->name(), "My Group Layer");
        EXPECT_TRUE(copy->children().empty());
        EXPECT_TRUE(registered(copy));
    }
    EXPECT_EQ(group->children().size(), 1u);
}

TEST(ModelClone, LevelSectionCopiesObjectsAndGroupMembers)
{
    const std::shared_ptr<KXModelLevelSection> section = KXModelLevelSection::create();
    const std::shared_ptr<KXModelObject> a = KXModelObject::create("A");
    const std::shared_ptr<KXModelObject> b = KXModelObject::create("B");
    const std::shared_ptr<KXModelObjectGroup> group = KXModelObjectGroup::create();
    const std::shared_ptr<KXModelLinker> linker = joining(a, b);
    const std::shared_ptr<KXModelLinker> outward = joining(a, KXModelObject::create("Outside"));
    // The object gets two parents, the group and the section. The deep copy has to keep this: one
    // copied object, reached from both.
    group->addChild(a, true);
    for (const KXModel::Pointer& child : std::vector<KXModel::Pointer>{a, b, group, linker, outward}) {
        section->addChild(child, true);
    }
    store()->addModel(section);

    // A shallow copy holds the same child pointers in the same order, and the children gain it as
    // a further parent.
    const KXModel::Pointer shallow = section->clone(false, true);
    EXPECT_EQ(shallow->children(), section->children());
    EXPECT_TRUE(a->hasParent(shallow));

    const auto deep = std::static_pointer_cast<KXModelLevelSection>(section->clone(true, false));
    EXPECT_FALSE(registered(deep));
    // Of the five children, the linker to "Outside" is dropped and four remain: both objects, the
    // group and the inner linker. Three of them are objects, since linkers are not in that list.
    ASSERT_EQ(deep->children().size(), 4u) << "a linker to an object outside the section is not copied";
    EXPECT_EQ(deep->objects().size(), 3u);
    const KXModel::Pointer copyA = deep->children()[0];
    const KXModel::Pointer copyB = deep->children()[1];
    const KXModel::Pointer copyLinker = deep->children()[3];
    ASSERT_EQ(copyLinker->typeId(), KXModelLinker::staticType());
    EXPECT_NE(copyLinker, linker);
    // The ends of the copied linker move to the copied objects; leaving them on the originals
    // would join the copy to the source section. The source linker must stay as it was.
    EXPECT_EQ(end(*copyLinker, "Object A"), copyA);
    EXPECT_EQ(end(*copyLinker, "Object B"), copyB);
    EXPECT_EQ(end(*linker, "Object A"), a);
    EXPECT_FALSE(registered(copyLinker));
    EXPECT_NE(copyA, a);
    EXPECT_EQ(copyA->name(), "A");
    EXPECT_FALSE(registered(copyA)) << "registerCopy false reaches the copied objects";
    const KXModel::Pointer copyGroup = deep->children()[2];
    ASSERT_EQ(copyGroup->children().size(), 1u);
    // The group copy, empty when a group is cloned by itself, is filled here with the section's
    // own copy of the member and not with a second one.
    EXPECT_EQ(copyGroup->children()[0], copyA);
    EXPECT_EQ(group->children()[0], a);

    // A screen copies as every model does: deep copies are registered like their sources.
    const std::shared_ptr<KXModelScreen> screen = KXModelScreen::create();
    screen->addChild(KXModelObject::create(), true);
    store()->addModel(screen);
    const KXModel::Pointer screenCopy = screen->clone(true, false);
    EXPECT_FALSE(registered(screenCopy));
    EXPECT_TRUE(registered(screenCopy->children()[0]));
}

TEST(ModelClone, ScreenObjectsAreACopyInOrder)
{
    const std::shared_ptr<KXModelScreen> screen = KXModelScreen::create();
    std::vector<std::shared_ptr<KXModelObject>> added;
    for (const char* name : {"1", "2", "3"}) {
        added.push_back(KXModelObject::create(name));
        screen->addChild(added.back(), true);
        if (added.size() == 1) {
            // A component between the first two objects shows that objects() passes over other
            // children without disturbing the order.
            screen->addChild(KXModelComponentHealth::create(), true);
        }
    }
    std::vector<std::shared_ptr<KXModelObject>> objects = screen->objects();
    EXPECT_EQ(objects, added);
    // Clearing the returned list must leave the screen's own children alone.
    objects.clear();
    EXPECT_EQ(screen->objects().size(), 3u);

    const std::shared_ptr<KXModelScreenScene> world = KXModelScreenScene::create();
    const std::shared_ptr<KXModelLevelSection> section = KXModelLevelSection::create();
    const std::shared_ptr<KXModelObject> inSection = KXModelObject::create();
    section->addChild(inSection, true);
    world->addChild(section, true);
    world->addChild(added[0], true);
    // The scene's own object comes first although the section was added before it; objects inside
    // sections follow.
    EXPECT_EQ(world->objects(), (std::vector<std::shared_ptr<KXModelObject>>{added[0], inSection}));
}

// Unnamed nodes take a number, a given name is used unchanged. KXNodeUIStart numbers along with
// KXNodeUI: after one such node it gets 2. The exact numbers need that no scene or UI node was
// registered earlier.
TEST(ModelClone, GraphNodesNameThemselves)
{
    EXPECT_EQ(store()->createModel<KXNodeScene>()->name(), "New World 1");
    EXPECT_EQ(KXNodeScene::create()->name(), "New World 2");
    EXPECT_EQ(KXNodeScene::create("Level")->name(), "Level");
    store()->createModel<KXNodeUI>();
    EXPECT_EQ(KXNodeUIStart::create()->name(), "New UI 2");
    // A copy keeps its source's name.
    const std::shared_ptr<KXNodeScene> node = KXNodeScene::create();
    EXPECT_EQ(node->clone(false, false)->name(), node->name());
}

TEST(ModelClone, OwnCollisionShapes)
{
    const std::shared_ptr<KXModelObjectLight> light = KXModelObjectLight::create();
    ASSERT_TRUE(light->collisionShape());
    // Asking twice must return the same polygon, not a new one for each call.
    EXPECT_EQ(light->collisionShape(), light->collisionShape());
    EXPECT_EQ(corners(light->collisionShape()), square(5));
    EXPECT_TRUE(is60(light->defaultSize(0.0f)));
    EXPECT_TRUE(is60(light->defaultSize(3.0f)));
    EXPECT_EQ(KXModelObject::create()->defaultSize(0.0f).width, 100.0f);
    EXPECT_FALSE(KXModelObject::create()->collisionShape());

    const std::shared_ptr<KXModelObjectTeleport> teleport = KXModelObjectTeleport::create();
    EXPECT_EQ(corners(teleport->collisionShape()), square(30));
    // A teleport copy shares the polygon of its source, whereas a logic copy below has its own
    // with equal corners. A change to a teleport's shape is therefore seen by its copies too.
    EXPECT_EQ(std::static_pointer_cast<KXModelObjectTeleport>(teleport->clone(false, false))->collisionShape(),
              teleport->collisionShape());

    const std::shared_ptr<KXModelObjectLogic> logic = KXModelObjectLogic::create();
    const auto logicCopy = std::static_pointer_cast<KXModelObjectLogic>(logic->clone(false, false));
    EXPECT_NE(logicCopy->collisionShape(), logic->collisionShape());
    EXPECT_EQ(corners(logicCopy->collisionShape()), square(30));

    const std::shared_ptr<KXModelObjectParticles> particles = KXModelObjectParticles::create();
    EXPECT_EQ(corners(particles->collisionShape()), square(5));
    EXPECT_EQ(corners(KXModelObjectTrail::create()->collisionShape()), square(5));
}

TEST(ModelClone, UnitLinksItsSpawner)
{
    const std::shared_ptr<KXModelObjectAssetUnit> unit = KXModelObjectAssetUnit::create();
    EXPECT_FALSE(unit->hasSpawner());
    const std::shared_ptr<KXModelComponentSpawner> spawner = KXModelComponentSpawner::create();
    unit->addChild(spawner, true);
    EXPECT_TRUE(unit->hasSpawner());
    const auto copy = std::static_pointer_cast<KXModelObjectAssetUnit>(unit->clone(true, false));
    ASSERT_TRUE(copy->hasSpawner());
    // The copy must link the spawner among its own children; a link carried over from the source
    // would make both units drive one component.
    EXPECT_NE(copy->spawner(), spawner);
    unit->removeChild(spawner, true);
    EXPECT_FALSE(unit->hasSpawner());
}
