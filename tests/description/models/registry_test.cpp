/*
 * Holds two hand-written tables, one of class identities and one of registered classes, and checks
 * the model registry against them. The tests walk the registered classes, create each by name
 * through the shared controller, compare its names, id, type and accepted identities, and then
 * clone it. The tables are joined by class name, so a registered class needs an entry in both. The
 * controller and its id counter are shared by the tests, so ids are compared with each other or
 * with the counter, not with fixed numbers.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "description/models/KXModelGeneralSettings.h"
#include "description/models/assets/KXModelAsset.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/components/KXModelComponentCharacterGameplaySettings.h"
#include "description/models/components/KXModelComponentCharacterIcon.h"
#include "description/models/components/KXModelComponentDamage.h"
#include "description/models/components/KXModelComponentDeletionThreshold.h"
#include "description/models/components/KXModelComponentForcedMovement.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/components/KXModelComponentIsoJump.h"
#include "description/models/components/KXModelComponentMotor.h"
#include "description/models/components/KXModelComponentMove.h"
#include "description/models/components/KXModelComponentRotationMapper.h"
#include "description/models/components/KXModelComponentScore.h"
#include "description/models/components/KXModelComponentSlide.h"
#include "description/models/components/KXModelComponentSpawner.h"
#include "description/models/components/KXModelComponentWakeup.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/objects/KXModelObjectAccelerometer.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectBackground.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectButtonCharacterUnlock.h"
#include "description/models/objects/KXModelObjectButtonControl.h"
#include "description/models/objects/KXModelObjectButtonFacebook.h"
#include "description/models/objects/KXModelObjectButtonPowerup.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "description/models/objects/KXModelObjectButtonSoundControl.h"
#include "description/models/objects/KXModelObjectButtonSwitch.h"
#include "description/models/objects/KXModelObjectButtonUrl.h"
#include "description/models/objects/KXModelObjectCharacterSelector.h"
#include "description/models/objects/KXModelObjectEventObserver.h"
#include "description/models/objects/KXModelObjectFlag.h"
#include "description/models/objects/KXModelObjectGatekeeper.h"
#include "description/models/objects/KXModelObjectGroup.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/objects/KXModelObjectInstance.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/objects/KXModelObjectLockButton.h"
#include "description/models/objects/KXModelObjectLogic.h"
#include "description/models/objects/KXModelObjectManipulator.h"
#include "description/models/objects/KXModelObjectMirror.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/objects/KXModelObjectParticlesEmitter.h"
#include "description/models/objects/KXModelObjectPath.h"
#include "description/models/objects/KXModelObjectScreenJump.h"
#include "description/models/objects/KXModelObjectSwipeControl.h"
#include "description/models/objects/KXModelObjectTeleport.h"
#include "description/models/objects/KXModelObjectTrail.h"
#include "description/models/objects/KXModelObjectUnlocker.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelAtlas.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "description/models/screens/KXNodeUIStart.h"
#include "description/models/shapes/KXModelCircle.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/models/components/KXModelComponent.h"
#include "description/models/objects/KXModelCompound.h"
#include "description/models/screens/KXNode.h"
#include "description/store/KXModelController.h"

namespace {

// Every class identity the chains use, by class name.
#define KX_IDENTITY(Class) {#Class, Class::staticType()}
// The macro makes both the key and the staticType() call from one class token, so the two cannot
// drift apart. Besides the registered classes the table holds KXModel, KXModelCompound,
// KXModelComponent and KXNode, which occur only as ancestors.
const std::map<std::string, KXTypeId>& identities()
{
    // Built on the first call and then reused. Being local, it also puts off the staticType()
    // calls until a test runs, instead of making them during static initialisation.
    static const std::map<std::string, KXTypeId> table = {
        KX_IDENTITY(KXModel), KX_IDENTITY(KXModelCompound), KX_IDENTITY(KXModelComponent), KX_IDENTITY(KXNode),
        KX_IDENTITY(KXModelGeneralSettings), KX_IDENTITY(KXModelSprite), KX_IDENTITY(KXModelSound),
        KX_IDENTITY(KXModelFont), KX_IDENTITY(KXModelPolygon), KX_IDENTITY(KXModelCircle),
        KX_IDENTITY(KXModelSpriteContainer), KX_IDENTITY(KXModelAnimation), KX_IDENTITY(KXModelAtlas),
        KX_IDENTITY(KXModelAsset), KX_IDENTITY(KXModelAssetCharacter), KX_IDENTITY(KXModelAssetObstacle),
        KX_IDENTITY(KXModelAssetPowerup), KX_IDENTITY(KXModelLinker), KX_IDENTITY(KXModelObject),
        KX_IDENTITY(KXModelObjectAccelerometer), KX_IDENTITY(KXModelObjectAsset),
        KX_IDENTITY(KXModelObjectAssetCharacter), KX_IDENTITY(KXModelObjectAssetPowerup),
        KX_IDENTITY(KXModelObjectAssetUnit), KX_IDENTITY(KXModelObjectBackground), KX_IDENTITY(KXModelObjectButton),
        KX_IDENTITY(KXModelObjectButtonCharacterUnlock), KX_IDENTITY(KXModelObjectButtonControl),
        KX_IDENTITY(KXModelObjectButtonFacebook), KX_IDENTITY(KXModelObjectButtonPowerup),
        KX_IDENTITY(KXModelObjectButtonPurchase), KX_IDENTITY(KXModelObjectButtonSoundControl),
        KX_IDENTITY(KXModelObjectButtonSwitch), KX_IDENTITY(KXModelObjectButtonUrl),
        KX_IDENTITY(KXModelObjectCharacterSelector), KX_IDENTITY(KXModelObjectEventObserver),
        KX_IDENTITY(KXModelObjectFlag), KX_IDENTITY(KXModelObjectGatekeeper), KX_IDENTITY(KXModelObjectGroup),
        KX_IDENTITY(KXModelObjectImage), KX_IDENTITY(KXModelObjectInstance), KX_IDENTITY(KXModelObjectLight),
        KX_IDENTITY(KXModelObjectLoadingBar), KX_IDENTITY(KXModelObjectLockButton), KX_IDENTITY(KXModelObjectLogic),
        KX_IDENTITY(KXModelObjectManipulator), KX_IDENTITY(KXModelObjectMirror), KX_IDENTITY(KXModelObjectParticles),
        KX_IDENTITY(KXModelObjectParticlesEmitter), KX_IDENTITY(KXModelObjectPath),
        KX_IDENTITY(KXModelObjectScreenJump), KX_IDENTITY(KXModelObjectSwipeControl),
        KX_IDENTITY(KXModelObjectTeleport), KX_IDENTITY(KXModelObjectTrail), KX_IDENTITY(KXModelObjectUnlocker),
        KX_IDENTITY(KXModelObjectLabel), KX_IDENTITY(KXModelLevelSection), KX_IDENTITY(KXModelScreen),
        KX_IDENTITY(KXModelScreenScene), KX_IDENTITY(KXNodeScene), KX_IDENTITY(KXNodeUI), KX_IDENTITY(KXNodeUIStart),
        KX_IDENTITY(KXModelComponentCharacterGameplaySettings), KX_IDENTITY(KXModelComponentCharacterIcon),
        KX_IDENTITY(KXModelComponentDamage), KX_IDENTITY(KXModelComponentDeletionThreshold),
        KX_IDENTITY(KXModelComponentForcedMovement), KX_IDENTITY(KXModelComponentHealth),
        KX_IDENTITY(KXModelComponentIsoJump), KX_IDENTITY(KXModelComponentMotor), KX_IDENTITY(KXModelComponentMove),
        KX_IDENTITY(KXModelComponentRotationMapper), KX_IDENTITY(KXModelComponentSlide),
        KX_IDENTITY(KXModelComponentSpawner), KX_IDENTITY(KXModelComponentWakeup), KX_IDENTITY(KXModelComponentScore),
    };
    return table;
}
#undef KX_IDENTITY

using Chain = std::vector<std::string>;
// A chain lists the ancestors from nearest to furthest and leaves out the class itself, which the
// creation test adds. These constants cover ancestries that several classes share; a class with a
// rarer one spells it out in its row. The tests turn a chain into a set, so its order is for the
// reader only.
const Chain kModel = {"KXModel"};
const Chain kCompound = {"KXModelCompound", "KXModel"};
const Chain kAsset = {"KXModelAsset", "KXModelCompound", "KXModel"};
const Chain kObject = {"KXModelObject", "KXModelCompound", "KXModel"};
const Chain kObjectAsset = {"KXModelObjectAsset", "KXModelObject", "KXModelCompound", "KXModel"};
const Chain kImage = {"KXModelObjectImage", "KXModelObject", "KXModelCompound", "KXModel"};
// A button is also expected to answer yes to KXModelObjectImage, and so are the classes whose row
// uses this chain.
const Chain kButton = {"KXModelObjectButton", "KXModelObjectImage", "KXModelObject", "KXModelCompound", "KXModel"};
const Chain kComponent = {"KXModelComponent", "KXModel"};

struct RegisteredClass {
    // Used three ways: passed to createModel, compared with className() and looked up in
    // identities(), so the spelling must match in all of them.
    const char* name;
    // What name() returns right after creation; an empty string means the model starts without a
    // name.
    const char* displayName;
    // Held by value, so a row that uses one of the shared constants has its own copy.
    Chain chain;
};

// The 72 registered classes in registration order, with their default display names and the
// identities their isKindOf accepts besides their own.
const std::vector<RegisteredClass>& registeredClasses()
{
    // Row order is part of the test, because classNames() is compared element by element: a new
    // class goes where it is registered, not where it would sort. The ancestry cannot be read off
    // the class name. KXModelObjectFlag descends from KXModelObjectAsset,
    // KXModelObjectAccelerometer from KXModelObjectManipulator, and KXNodeUIStart from KXNodeUI.
    static const std::vector<RegisteredClass> table = {
        {"KXModelGeneralSettings", "", kModel},
        {"KXModelSprite", "", kModel},
        {"KXModelSound", "", kModel},
        {"KXModelFont", "Default Font", kModel},
        {"KXModelPolygon", "", kModel},
        {"KXModelCircle", "", {"KXModelPolygon", "KXModel"}},
        {"KXModelSpriteContainer", "", kModel},
        {"KXModelAnimation", "", kModel},
        {"KXModelAtlas", "", kModel},
        {"KXModelAsset", "", kCompound},
        {"KXModelAssetCharacter", "", kAsset},
        {"KXModelAssetObstacle", "Obstacle", kAsset},
        {"KXModelAssetPowerup", "Powerup", kAsset},
        {"KXModelLinker", "", kModel},
        {"KXModelObject", "Untitled", kCompound},
        {"KXModelObjectAccelerometer", "", {"KXModelObjectManipulator", "KXModelObject", "KXModelCompound", "KXModel"}},
        {"KXModelObjectAsset", "", kObject},
        {"KXModelObjectAssetCharacter", "", kObjectAsset},
        {"KXModelObjectAssetPowerup", "", kObjectAsset},
        {"KXModelObjectAssetUnit", "", kObjectAsset},
        {"KXModelObjectBackground", "Untitled", kObject},
        {"KXModelObjectButton", "Navigation Button", kImage},
        {"KXModelObjectButtonCharacterUnlock", "Single Unlock", kButton},
        {"KXModelObjectButtonControl", "", kButton},
        {"KXModelObjectButtonFacebook", "Facebook Button", kButton},
        {"KXModelObjectButtonPowerup", "Action Button", kButton},
        {"KXModelObjectButtonPurchase", "Purchase Button", kButton},
        {"KXModelObjectButtonSoundControl", "Audio Button", kButton},
        {"KXModelObjectButtonSwitch", "Switch Button", kButton},
        {"KXModelObjectButtonUrl", "Url Button", kButton},
        {"KXModelObjectCharacterSelector", "", kObject},
        {"KXModelObjectEventObserver", "Event Observer", kObject},
        {"KXModelObjectFlag", "Flag", kObjectAsset},
        {"KXModelObjectGatekeeper", "Gatekeeper", kObjectAsset},
        {"KXModelObjectGroup", "My Group Layer", kObject},
        {"KXModelObjectImage", "Image", kObject},
        {"KXModelObjectInstance", "", kObject},
        {"KXModelObjectLight", "Light", kObjectAsset},
        {"KXModelObjectLoadingBar", "Loading Bar", kObject},
        {"KXModelObjectLockButton", "Lock Button", kButton},
        {"KXModelObjectLogic", "Transform", kObjectAsset},
        {"KXModelObjectManipulator", "", kObject},
        {"KXModelObjectMirror", "Mirror", kObjectAsset},
        {"KXModelObjectParticles", "Particle", kObjectAsset},
        {"KXModelObjectParticlesEmitter", "", kObjectAsset},
        {"KXModelObjectPath", "Path", kObjectAsset},
        {"KXModelObjectScreenJump", "Menu Jump", kObjectAsset},
        {"KXModelObjectSwipeControl", "", kObject},
        {"KXModelObjectTeleport", "Portal", kObjectAsset},
        {"KXModelObjectTrail", "Trail", kObjectAsset},
        {"KXModelObjectUnlocker", "Unlock", kObject},
        {"KXModelObjectLabel", "Untitled", kObject},
        {"KXModelLevelSection", "", kModel},
        {"KXModelScreen", "", kCompound},
        {"KXModelScreenScene", "", {"KXModelScreen", "KXModelCompound", "KXModel"}},
        {"KXNodeScene", "New World 1", {"KXNode", "KXModel"}},
        {"KXNodeUI", "New UI 1", {"KXNode", "KXModel"}},
        {"KXNodeUIStart", "New UI 1", {"KXNodeUI", "KXNode", "KXModel"}},
        {"KXModelComponentCharacterGameplaySettings", "Character Gameplay Settings", kComponent},
        {"KXModelComponentCharacterIcon", "Character Icon", kComponent},
        {"KXModelComponentDamage", "Damage", kComponent},
        {"KXModelComponentDeletionThreshold", "Object Deletion Threshold", kComponent},
        {"KXModelComponentForcedMovement", "Forced Movement", kComponent},
        {"KXModelComponentHealth", "Health", kComponent},
        {"KXModelComponentIsoJump", "Ghost Jump", kComponent},
        {"KXModelComponentMotor", "Motor", kComponent},
        {"KXModelComponentMove", "Advanced Move", kComponent},
        {"KXModelComponentRotationMapper", "Rotation Mapper", kComponent},
        {"KXModelComponentSlide", "Slide", kComponent},
        {"KXModelComponentSpawner", "Spawner", kComponent},
        {"KXModelComponentWakeup", "Wake Up", kComponent},
        {"KXModelComponentScore", "Score", kComponent},
    };
    return table;
}

// The tests work on this one controller, so its id counter has usually moved on by the time a test
// starts.
KXModelController* store()
{
    return KXModelController::shared();
}

} // namespace

// Comparing whole vectors catches a missing, extra, repeated or misplaced class with one
// expectation.
TEST(ModelRegistry, RegistersEveryClassInOrder)
{
    std::vector<std::string> expected;
    for (const RegisteredClass& entry : registeredClasses()) {
        // The C string becomes a std::string here, so the comparison is by text and not by
        // pointer.
        expected.push_back(entry.name);
    }
    EXPECT_EQ(store()->classNames(), expected);
}

// Creates each registered class once and checks it against its row, then asks it about every
// identity in the other table. The trace names the class in a failure message, which the loop
// would otherwise hide.
TEST(ModelRegistry, CreatesEveryClassByNameWithItsIdentity)
{
    const std::map<std::string, KXTypeId>& ids = identities();
    // A set drops equal values, so a size below that of the map means two classes have the same
    // identity, and isKindOf could not tell them apart.
    std::set<KXTypeId> distinct;
    for (const auto& entry : ids) {
        distinct.insert(entry.second);
    }
    EXPECT_EQ(distinct.size(), ids.size()) << "two classes share an identity";

    for (const RegisteredClass& entry : registeredClasses()) {
        SCOPED_TRACE(entry.name);
        // Read before the creation. The new model must take the very next id even if its class
        // builds further models, as the light does with its polygon, so the outer model has to
        // draw its id first.
        const std::uint32_t counter = store()->idCounter();
        const KXModel::Pointer model = store()->createModel(entry.name);
        // Ends the test on null, since the lines below dereference the model.
        ASSERT_TRUE(model);
        EXPECT_STREQ(model->className(), entry.name);
        // at() throws for a name without a row in identities(), so a class added to only one table
        // makes the test fail.
        EXPECT_EQ(model->typeId(), ids.at(entry.name));
        EXPECT_EQ(model->name(), entry.displayName);
        // self() has to lead back to the object the caller holds, not to a copy of it.
        EXPECT_EQ(model->self(), model);
        EXPECT_EQ(model->id(), counter + 1);
        // Only the settings' factory registers its model; every other factory only builds.
        const bool settings = model->typeId() == KXModelGeneralSettings::staticType();
        // Compares two flags: looking up the id must find this very model if it is the settings
        // class, and must not find it otherwise.
        EXPECT_EQ(store()->getModel(model->id()) == model, settings);

        // The full set of identities the model should accept. For KXModelCircle these are
        // KXModelCircle, KXModelPolygon and KXModel.
        std::set<std::string> accepted(entry.chain.begin(), entry.chain.end());
        accepted.insert(entry.name);
        // Goes through all known identities and not just the accepted ones, so a wrong yes fails
        // as well as a wrong no: a circle, for example, must refuse KXModelSprite.
        for (const auto& identity : ids) {
            EXPECT_EQ(model->isKindOf(identity.second), accepted.count(identity.first) == 1)
                << "isKindOf " << identity.first;
        }
    }
}

// Creating a sprite uses up exactly one id, while a light uses at least two. Code that predicts
// ids from the number of models it creates has to allow for such inner models.
TEST(ModelRegistry, ConsecutiveCreatesTakeConsecutiveIds)
{
    const std::shared_ptr<KXModelSprite> first = KXModelSprite::create();
    const std::shared_ptr<KXModelSprite> second = KXModelSprite::create();
    EXPECT_EQ(second->id(), first->id() + 1);
    // The name given to create replaces the default, which for a sprite is empty.
    EXPECT_EQ(KXModelSprite::create("Named")->name(), "Named");
    // The light's own polygon takes the id after the light's.
    const std::shared_ptr<KXModelObjectLight> light = KXModelObjectLight::create();
    EXPECT_EQ(light->collisionShape()->id(), light->id() + 1);
    // Creating the light does not register its polygon, so the lookup finds nothing although the
    // polygon exists and has an id.
    EXPECT_FALSE(store()->getModel(light->collisionShape()->id()));
}

// Clones each class twice from one source that has one child, first shallow, then deep. The source
// and the child live through both passes, so the deep pass also runs on a child that a shallow
// copy has already used.
TEST(ModelRegistry, CloneGivesAnEqualButDistinctModelOfEveryClass)
{
    for (const RegisteredClass& entry : registeredClasses()) {
        // The checks below expect an unregistered source, but the settings' factory registers its
        // model.
        if (std::string(entry.name) == "KXModelGeneralSettings") {
            continue;
        }
        SCOPED_TRACE(entry.name);
        const KXModel::Pointer model = store()->createModel(entry.name);
        // No class has this name by default, so finding it in the copy shows that it came from the
        // source.
        model->setName("Renamed");
        // The pointer is kept so that a shared child can be told from a copied one further down.
        const KXModel::Pointer child = KXModelSprite::create();
        model->addChild(child, true);
        for (bool deep : {false, true}) {
            const KXModel::Pointer copy = model->clone(deep, true);
            ASSERT_TRUE(copy);
            EXPECT_NE(copy, model);
            // The copy draws a new id; with the old one, a lookup by id could not tell the two
            // models apart.
            EXPECT_NE(copy->id(), model->id());
            EXPECT_EQ(copy->typeId(), model->typeId());
            EXPECT_EQ(copy->name(), "Renamed");
            // Only the number of attributes is compared, not their values.
            EXPECT_EQ(copy->attributes().size(), model->attributes().size());
            // A copy whose self() still led to the source would pass the wrong model to whoever
            // asked for it.
            EXPECT_EQ(copy->self(), copy);
            EXPECT_FALSE(store()->getModel(copy->id())) << "an unregistered source gives an unregistered copy";
            // Groups are the exception: neither kind of clone carries the child over. The continue
            // moves on to the other kind of clone, not to the next class.
            if (model->typeId() == KXModelObjectGroup::staticType()) {
                EXPECT_TRUE(copy->children().empty());
                continue;
            }
            // Just the child added above: a model that a class builds for itself, such as the
            // light's polygon, does not appear among the children. The assertion also guards the
            // access to element 0 below.
            ASSERT_EQ(copy->children().size(), 1u);
            if (deep) {
                // A deep clone copies the child as well, giving another object of the same type.
                EXPECT_NE(copy->children()[0], child);
                EXPECT_EQ(copy->children()[0]->typeId(), KXModelSprite::staticType());
            } else {
                // A shallow clone shares the child object, which then has the copy as a parent in
                // addition to the source.
                EXPECT_EQ(copy->children()[0], child);
                EXPECT_TRUE(child->hasParent(copy));
            }
        }
        // Neither kind of clone may take the child away from its source. This is checked for
        // groups too, whose copies have no children.
        EXPECT_TRUE(child->hasParent(model));
    }
}
