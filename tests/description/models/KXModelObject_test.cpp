/*
 * Checks KXModelObject and KXModelCompound, the kind it belongs to: attributes, packing and
 * copying, notifications, the component list, random values and default sizes. Getters and setters
 * work through attributes found by name, which one test shows by renaming them before a copy is
 * made. ObjectModelTest needs only the model store, while ObjectScreenTest sets up a GL view and
 * checks how positions move when the screen is narrower than the design.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "description/attributes/KXAnimationCurve.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/components/KXModelComponentDamage.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/objects/KXModelCompound.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "tests/description/models/ModelChecks.h"
#include "tests/engine/GLTestContext.h"

using namespace kxmodelchecks;

namespace {

const std::vector<AttributeRow> kObjectRows = {
    pointRow("Position", sg::SGPoint()),
    floatRow("Rotation", 0.0f),
    pointRow("Scale", sg::SGPoint(1.0f, 1.0f)),
    floatRow("Opacity", 1.0f),
    intRow("Z Depth", 0),
    boolRow("Hidden", false),
};

// An object that shows a sprite container.
class ShowingObject : public KXModelObject {
public:
    explicit ShowingObject(std::shared_ptr<KXModelSpriteContainer> container)
        : KXModelObject("Showing")
        , m_container(std::move(container))
    {
    }
    // defaultSize() takes its size from this container, so the override lets a test choose what
    // the object shows.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override { return m_container; }

private:
    std::shared_ptr<KXModelSpriteContainer> m_container;
};

class ObjectModelTest : public ModelTest {};

class ObjectScreenTest : public kxtest::GLTestContext {
protected:
    void TearDown() override
    {
        // The screen test sets the orientation on the shared settings; without the reset later
        // tests would start with it.
        KXModelGeneralSettings::resetShared();
        KXModelController::shared()->clear();
    }
};

} // namespace

TEST_F(ObjectModelTest, AttributesPackAndCopies)
{
    auto object = KXModelObject::create();
    EXPECT_STREQ(object->className(), "KXModelObject");
    EXPECT_EQ(object->name(), "Untitled");
    EXPECT_TRUE(object->isKindOf(KXModelCompound::staticType()));
    expectAttributeTable(*object, kObjectRows);
    EXPECT_EQ(object->scale(0, 0).x, 1.0f);
    EXPECT_EQ(object->opacity(0, 0), 1.0f);
    EXPECT_EQ(object->zDepth(), 0);
    EXPECT_FALSE(object->hidden());
    changeAll(*object, kObjectRows);
    EXPECT_EQ(object->position(0, 0).x, 3.0f);
    EXPECT_EQ(object->rotation(0, 0), 300.0f);
    EXPECT_EQ(object->zDepth(), 7);
    EXPECT_TRUE(object->hidden());
    auto component = KXModelComponentDamage::create();
    object->addChild(component, true);
    installKeysOf({object.get()});
    // The component is stored too, so that the loaded object can get it back.
    store()->addModel(component);
    auto loaded = std::static_pointer_cast<KXModelObject>(packRoundTrip(*object));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->scale(0, 0).y, -3.0f);
    EXPECT_EQ(loaded->components().size(), 1u);
    expectCopies(*object);
    auto deep = std::static_pointer_cast<KXModelObject>(object->clone(true, false));
    ASSERT_EQ(deep->components().size(), 1u);
    EXPECT_NE(deep->components()[0], component);
    // The deep clone's component is a new model with an id of its own; the shallow clone below
    // shares the original pointers.
    EXPECT_NE(deep->components()[0]->id(), component->id());
    auto shallow = std::static_pointer_cast<KXModelObject>(object->clone(false, false));
    EXPECT_EQ(shallow->components(), object->components());
    EXPECT_EQ(shallow->opacity(0, 0), 300.0f);
}

TEST_F(ObjectModelTest, SettersNotifyOnChangeOnly)
{
    auto object = KXModelObject::create();
    ModelEvents listener;
    object->addListener(&listener);
    object->setPosition(sg::SGPoint());
    object->setScale(sg::SGPoint(1, 1));
    object->setZDepth(0);
    EXPECT_EQ(listener.attributeChanges, 0);
    object->setPosition(sg::SGPoint(5, 6));
    object->setScale(sg::SGPoint(2, 2));
    object->setZDepth(-4);
    EXPECT_EQ(listener.attributeChanges, 3);
    EXPECT_EQ(object->position(0, 0).y, 6.0f);
    EXPECT_EQ(object->zDepth(), -4);
    object->removeListener(&listener);
}

TEST_F(ObjectModelTest, ComponentListFollowsTheChildren)
{
    auto compound = KXModelCompound::create();
    auto damage = KXModelComponentDamage::create();
    auto health = KXModelComponentHealth::create();
    auto sprite = KXModelSprite::create();
    compound->addChild(damage, true);
    compound->insertChild(health, 0, true);
    compound->addChild(sprite, true);
    // health was inserted as the first child but comes second here: the list follows the order of
    // adding. The sprite is left out because it is no component.
    EXPECT_EQ(compound->components(), (std::vector<std::shared_ptr<KXModelComponent>>{damage, health}));
    compound->removeChild(sprite, true);
    compound->removeChild(damage, true);
    EXPECT_EQ(compound->components(), (std::vector<std::shared_ptr<KXModelComponent>>{health}));
    compound->removeAllChildren(true);
    EXPECT_TRUE(compound->components().empty());
    EXPECT_STREQ(compound->className(), "KXModelCompound");
    EXPECT_FALSE(store()->isClassRegistered("KXModelCompound"));
    expectAttributeTable(*compound, {});
}

TEST_F(ObjectModelTest, AnimatedAndRandomValues)
{
    auto object = KXModelObject::create();
    auto* position = static_cast<KXAttributePoint*>(object->attribute("Position"));
    auto* rotation = static_cast<KXAttributeFloat*>(object->attribute("Rotation"));
    position->setValue(sg::SGPoint(10, 20), true);
    rotation->setValue(45.0f, true);
    // Without curves the value alone; zero spread gives the value exactly.
    EXPECT_EQ(object->position(3, 1.0f).x, 10.0f);
    EXPECT_EQ(object->rotation(3, 1.0f), 45.0f);
    std::srand(7);
    // With a spread of 0 the random part is 0 whatever rand() gives, so these two results do not
    // depend on the seed.
    EXPECT_EQ(object->randomRotation(), 45.0f);
    EXPECT_EQ(object->randomPosition().y, 20.0f);
    // The draws are taken x first: a known seed gives value + spread x (2u - 1).
    position->setVariableValue(sg::SGPoint(4, 8), true);
    std::srand(11);
    const float u1 = static_cast<float>(std::rand()) * 4.656612873077393e-10f;
    const float u2 = static_cast<float>(std::rand()) * 4.656612873077393e-10f;
    // Seeding with 11 again makes randomPosition() take the same two draws. A u1 of 0.75, for
    // example, gives x = 10 + 4 x 0.5 = 12; with u between 0 and 1, x stays within 6 to 14 and y
    // within 12 to 28.
    std::srand(11);
    const sg::SGPoint random = object->randomPosition();
    EXPECT_FLOAT_EQ(random.x, 10.0f + 4.0f * ((u1 + u1) - 1.0f));
    EXPECT_FLOAT_EQ(random.y, 20.0f + 8.0f * ((u2 + u2) - 1.0f));
    EXPECT_EQ(object->positionVariance().y, 8.0f);
}

TEST_F(ObjectModelTest, DefaultSize)
{
    EXPECT_EQ(KXModelObject::create()->defaultSize(0).width, 100.0f);
    auto container = KXModelSpriteContainer::create();
    auto showing = kxMakeModel<ShowingObject>(container);
    // An object with a container takes its size from there: 0 while it is empty, then the
    // SourceSize of the sprite added below. The plain object above has no container to ask and
    // gives 100.
    EXPECT_EQ(showing->defaultSize(0).width, 0.0f);
    auto sprite = KXModelSprite::create();
    static_cast<KXAttributeSize*>(sprite->attribute("SourceSize"))->setValue(sg::SGSize(30, 40), true);
    container->addChild(sprite, true);
    EXPECT_EQ(showing->defaultSize(0).height, 40.0f);
}

TEST_F(ObjectModelTest, GettersOfAnUnboundCopyGiveDefaults)
{
    auto object = KXModelObject::create();
    for (const char* name : {"Position", "Rotation", "Scale", "Opacity", "Z Depth", "Hidden"}) {
        // The copy looks for its attributes by name and finds none of the expected ones, so its
        // getters must answer without them: 1 for scale and opacity, 0 or false for the rest.
        object->attribute(name)->setName(std::string(name) + " (old)", true);
    }
    auto copy = std::static_pointer_cast<KXModelObject>(object->clone(false, false));
    EXPECT_EQ(copy->scale(0, 0).x, 1.0f);
    EXPECT_EQ(copy->opacity(0, 0), 1.0f);
    EXPECT_EQ(copy->rotation(0, 0), 0.0f);
    EXPECT_EQ(copy->zDepth(), 0);
    EXPECT_FALSE(copy->hidden());
    // With no attribute to write to, the setters do nothing and the position below stays 0.
    copy->setPosition(sg::SGPoint(1, 1));
    copy->setZDepth(3);
    EXPECT_EQ(copy->position(0, 0).x, 0.0f);
    EXPECT_EQ(copy->randomRotation(), 0.0f);
}

TEST_F(ObjectScreenTest, ScreenPositionKeepsEdgeDistances)
{
    if (!context) {
        return;
    }
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    auto* view = new sg::SGEGLView();
    view->setFrameSize(1048, 640);
    director->setOpenGLView(view);
    // At fixed height the scale is 640 / 640 = 1, so 1048 of the 1136 design units are visible and
    // (1136 - 1048) / 2 = 44 are cut off on either side.
    view->setDesignResolutionSize(1136, 640, sg::kScreenFitFixedHeight);
    ASSERT_FLOAT_EQ(director->getVisibleOrigin().x, 44.0f);
    ASSERT_FLOAT_EQ(director->getVisibleSize().width, 1048.0f);
    auto settings = KXModelGeneralSettings::shared();
    auto object = KXModelObject::create();
    // Beyond 0.7 of the design width a position keeps its distance to the right edge: 900 is 236
    // from 1136, and 1092 - 236 = 856. Below 0.3 it keeps the distance to the left edge: 200 + 44
    // = 244. In between, like 568, it stays. In portrait the width is 640, so 448 and 192 lie
    // exactly on the two limits.
    const struct {
        bool landscape;
        float x;
        float y;
        float screenX;
        float screenY;
    } cases[] = {
        {true, 900, 320, 856, 320},
        {true, 200, 100, 244, 100},
        {true, 568, 630, 568, 630},
        {false, 448, 568, 448, 568}, // exactly 0.7 of the width: unchanged
        {false, 192, 568, 192, 568}, // exactly 0.3
    };
    for (const auto& c : cases) {
        // Set anew for each case, since the settings are shared and keep the orientation of the
        // case before.
        static_cast<KXBaseModelGeneralSettings::KXAttributeOrientation*>(settings->attribute("Orientation"))
            ->setValue(c.landscape ? KXBaseModelGeneralSettings::OrientationLandscape
                                   : KXBaseModelGeneralSettings::OrientationPortrait,
                       true);
        object->setPosition(sg::SGPoint(c.x, c.y));
        const sg::SGPoint p = object->screenPosition(0, 0);
        EXPECT_FLOAT_EQ(p.x, c.screenX) << c.x;
        if (c.landscape) {
            EXPECT_FLOAT_EQ(p.y, c.screenY) << c.y;
        }
    }
}
