/*
 * Checks the logic, teleport, gatekeeper, screen jump and light models from the outside. A fresh
 * model is compared with a table of attribute names and classes, then its typed getters are
 * checked for their defaults. Some tests then change an attribute through attribute() or unpack()
 * and read the effect back through the getters, and clones show what a copy keeps and what it does
 * not share. The round trip test gets its models by class name from the shared controller, the
 * others from each class's own create().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/objects/KXModelObjectGatekeeper.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/models/objects/KXModelObjectLogic.h"
#include "description/models/objects/KXModelObjectScreenJump.h"
#include "description/models/objects/KXModelObjectTeleport.h"
#include "description/store/KXModelController.h"
#include "tests/description/models/ModelChecks.h"

using namespace kxmodelchecks;

namespace {

// Gives the clone back under the caller's type, so the typed getters can be used on it. The cast
// is not checked at run time: it relies on clone() returning an object of the model's own class.
template <class T>
std::shared_ptr<T> copyOf(const std::shared_ptr<T>& model)
{
    return std::static_pointer_cast<T>(model->clone(false, false));
}

} // namespace

TEST(LogicModel, AttributesDefaultsAndPresence)
{
    const std::shared_ptr<KXModelObjectLogic> logic = KXModelObjectLogic::create();
    EXPECT_EQ(logic->name(), "Transform");
    expectTrailingAttributes(*logic, {
                                         {"Asset", "KXAttributeAsset", 0},
                                         {"Position Modifier", "KXAttributePoint", 0},
                                         {"Rotation Modifier", "KXAttributeFloat", 0},
                                         {"Scale Modifier", "KXAttributePoint", 0},
                                         {"World Space", "KXAttributeBool", 0},
                                         {"Linear Velocity Modifier", "KXAttributePoint", 0},
                                         {"Angular Velocity Modifier", "KXAttributeFloat", 0},
                                         {"Affected asset", "KXAttributeStringList", 0},
                                         {"Affect operation", "KXAttributeStringList", 0},
                                     });
    EXPECT_TRUE(logic->worldSpace());
    EXPECT_EQ(logic->affectOperation(), "");
    // Presence is asked per axis as well as for the whole modifier, and a new model must answer no
    // everywhere. One getter that says yes fails the whole expression, without telling which one
    // it was.
    EXPECT_FALSE(logic->hasPositionModifierX() || logic->hasPositionModifierY() || logic->hasScaleModifierX()
                 || logic->hasScaleModifierY() || logic->hasLinearVelocityModifier()
                 || logic->hasLinearVelocityModifierX() || logic->hasLinearVelocityModifierY()
                 || logic->hasRotationModifier() || logic->hasAngularVelocityModifier());

    // Loading clears the empty flags of the axes the designer set; a copy keeps them.
    auto* velocity = static_cast<KXAttributePoint*>(logic->attribute("Linear Velocity Modifier"));
    installKeysOf({logic.get()});
    // The zone owns the memory msgpack objects are built in, so it is declared before the map and
    // outlives it.
    msgpack::zone zone;
    KXMessagePackMap sub(zone);
    // x is 0 and flagged empty, y is 7 and flagged as set. After unpacking, the Y getter must say
    // yes and the X getter no.
    sub.put("value", sg::SGPoint(0.0f, 7.0f));
    sub.put("isXEmpty", true);
    sub.put("isYEmpty", false);
    velocity->unpack(sub);
    // One axis that is set is enough for the modifier as a whole to count as present.
    EXPECT_TRUE(logic->hasLinearVelocityModifier());
    EXPECT_TRUE(logic->hasLinearVelocityModifierY());
    EXPECT_FALSE(logic->hasLinearVelocityModifierX());
    EXPECT_EQ(logic->linearVelocityModifier().y, 7.0f);
    EXPECT_TRUE(copyOf(logic)->hasLinearVelocityModifierY());
    EXPECT_FALSE(copyOf(logic)->hasLinearVelocityModifierX());
}

TEST(LogicModel, AffectedAssetIdReadsLeadingDigits)
{
    // Blanks in front are skipped and reading stops at the first character that is no digit, so "
    // 42abc" gives 42. Text without leading digits, a negative number and a number too big for 32
    // bits all give 0: 4294967295 is the largest value that fits, and one more neither wraps nor
    // sticks at the maximum.
    const struct {
        const char* text;
        std::uint32_t id;
    } cases[] = {
        {"42", 42}, {" 42abc", 42}, {"", 0}, {"abc", 0}, {"-5", 0}, {"4294967295", 4294967295u}, {"4294967296", 0},
    };
    const std::shared_ptr<KXModelObjectLogic> logic = KXModelObjectLogic::create();
    // An unchecked cast, valid because the attribute table of the test above pins this name to
    // KXAttributeStringList.
    auto* asset = static_cast<KXAttributeStringList*>(logic->attribute("Affected asset"));
    // One model serves all rows, so an id remembered from the row before would show: "" must give
    // 0 straight after a text that gave 42.
    for (const auto& c : cases) {
        asset->setValue(c.text, true);
        EXPECT_EQ(logic->affectedAssetId(), c.id) << '"' << c.text << '"';
    }
}

TEST(TriggerModels, TeleportGatekeeperAndScreenJumpTables)
{
    const std::shared_ptr<KXModelObjectTeleport> teleport = KXModelObjectTeleport::create();
    EXPECT_EQ(teleport->name(), "Portal");
    expectTrailingAttributes(*teleport, {
                                            {"Asset", "KXAttributeAsset", 0},
                                            {"Group ID", "KXAttributeFloat", 0},
                                            {"Delete Input Object", "KXAttributeBool", 0},
                                            {"Single Use", "KXAttributeBool", 0},
                                            {"Exit Only", "KXAttributeBool", 0},
                                            {"Search Radius", "KXAttributeFloat", 0},
                                        });
    // Exact comparison of floats is fine here, as whole numbers of this size are represented
    // without rounding.
    EXPECT_EQ(teleport->groupID(), 0.0f);
    EXPECT_TRUE(teleport->deleteInputObject());
    EXPECT_TRUE(teleport->singleUse());
    EXPECT_FALSE(teleport->exitOnly());
    EXPECT_EQ(teleport->searchRadius(), 600.0f);

    const std::shared_ptr<KXModelObjectGatekeeper> gatekeeper = KXModelObjectGatekeeper::create();
    EXPECT_EQ(gatekeeper->name(), "Gatekeeper");
    expectTrailingAttributes(*gatekeeper,
                             {{"Asset", "KXAttributeAsset", 0}, {"Passed Amount", "KXAttributeFloat", 0}});
    EXPECT_EQ(gatekeeper->passedAmount(), 1.0f);

    const std::shared_ptr<KXModelObjectScreenJump> jump = KXModelObjectScreenJump::create();
    EXPECT_EQ(jump->name(), "Menu Jump");
    expectTrailingAttributes(*jump, {
                                        {"Asset", "KXAttributeAsset", 0},
                                        {"Function", "KXAttributeStringList", 0},
                                        {"Pause Current World", "KXAttributeBool", 0},
                                    });
    EXPECT_EQ(jump->function(), "");
    EXPECT_FALSE(jump->pauseCurrentWorld());

    // 60 x 60 whatever the asset, also for copies.
    for (const KXModel::Pointer& model :
         std::vector<KXModel::Pointer>{teleport, gatekeeper, jump, KXModelObjectLogic::create()}) {
        // The size is asked of a clone, reached through the base class KXModelObjectAsset. The
        // unchecked cast needs every model in the list to derive from it.
        const auto object = std::static_pointer_cast<KXModelObjectAsset>(model->clone(false, false));
        // The argument is 2 and the result still 60, so it does not scale the size.
        EXPECT_EQ(object->defaultSize(2.0f).width, 60.0f) << model->className();
        EXPECT_EQ(object->defaultSize(2.0f).height, 60.0f) << model->className();
        EXPECT_EQ(object->collisionShape()->pointCount(), 4) << model->className();
    }
}

TEST(TriggerModels, RoundTripAndCopies)
{
    // The controller is a single shared instance, so models left by other tests could otherwise
    // still be in it.
    KXModelController::shared()->clear();
    const std::vector<std::string> classes = {"KXModelObjectLogic", "KXModelObjectTeleport", "KXModelObjectGatekeeper",
                                              "KXModelObjectScreenJump", "KXModelObjectLight"};
    for (const std::string& name : classes) {
        // The checks run inside helpers, whose failure messages would not say which class was
        // being tried.
        SCOPED_TRACE(name);
        // Two separate objects of one class, so that what the target holds after the round trip
        // cannot simply be the source's own state.
        const KXModel::Pointer source = KXModelController::shared()->createModel(name);
        const KXModel::Pointer target = KXModelController::shared()->createModel(name);
        expectRoundTrip(*source, *target);
        expectCopyWritesTheSame(*source);
    }
}

TEST(LightModel, AttributesAndDefaults)
{
    const std::shared_ptr<KXModelObjectLight> light = KXModelObjectLight::create();
    EXPECT_EQ(light->name(), "Light");
    expectTrailingAttributes(*light, {
                                         {"Asset", "KXAttributeAsset", 0},
                                         {"Radius", "KXAttributeFloat", 0},
                                         {"Color", "KXAttributeColor", 0},
                                         {"Cast Shadow", "KXAttributeBool", 0},
                                     });
    EXPECT_EQ(light->radius(), 25.0f);
    // The channels are floats on a scale of 0 to 255, not 0 to 1, and alpha follows the same
    // scale. The default is therefore opaque white.
    const sg::sgColor4F color = light->color();
    EXPECT_EQ(color.r, 255.0f);
    EXPECT_EQ(color.g, 255.0f);
    EXPECT_EQ(color.b, 255.0f);
    EXPECT_EQ(color.a, 255.0f);
    EXPECT_FALSE(light->castShadow());

    // The copy's colour attribute is its own.
    const std::shared_ptr<KXModelObjectLight> copy = copyOf(light);
    // Green drops from 255 to 0 in the copy. If both models pointed at one attribute, the light
    // would read 0 as well.
    static_cast<KXAttributeColor*>(copy->attribute("Color"))->setValue(sg::sgColor4F{255, 0, 0, 128}, true);
    EXPECT_EQ(copy->color().g, 0.0f);
    EXPECT_EQ(light->color().g, 255.0f);
}
