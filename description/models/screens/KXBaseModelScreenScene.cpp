/*
 * Gives a game world its physics, speed, camera and deletion-margin values, and lets child
 * components override some of them. A static attribute table creates the attributes in the
 * constructor and rebinds the member pointers in a copy. The child callbacks keep the section list
 * and the two component links in step with the children, and both loading paths look the links up
 * again once the base class has read its data. Speed and deletion getters ask the linked component
 * first and fall back to the world's own attribute. Membership and object queries reach through
 * the level sections, and a deep copy also lines up characters between sections.
 */
#include "description/models/screens/KXBaseModelScreenScene.h"

#include <cfloat>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeFrameEdgeState.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/components/KXModelComponentDeletionThreshold.h"
#include "description/models/components/KXModelComponentForcedMovement.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectGroup.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/store/KXModelController.h"

namespace {

using World = KXBaseModelScreenScene;

// The float attribute of that name of a component, or the fallback when the component or the
// attribute is missing.
float componentValue(const std::shared_ptr<KXModel>& component, const char* name, float fallback)
{
    // An empty link is the normal case for a world without that component, so the caller's own
    // value is returned.
    if (!component) {
        return fallback;
    }
    // The lookup is by exact name, and the exact type test makes the static_cast below valid. A
    // component that lacks the attribute, or has it with another type, also yields the fallback. A
    // component value of 0 still wins: own value 8 and component value 0 give 0.
    const KXBaseAttribute* attribute = component->attribute(name);
    if (attribute == nullptr || attribute->typeId() != KXAttributeFloat::staticType()) {
        return fallback;
    }
    return static_cast<const KXAttributeFloat*>(attribute)->value();
}

// A placed object's "Z Depth" as int (0 without one).
int zDepthOf(const KXModel& object)
{
    const KXBaseAttribute* attribute = object.attribute("Z Depth");
    if (attribute == nullptr) {
        return 0;
    }
    // The depth may be held as an int or a float attribute. Both end up as int so that depths can
    // be compared with ==; a float 2.0 matches an int 2.
    if (attribute->typeId() == KXAttributeInt::staticType()) {
        return static_cast<const KXAttributeInt*>(attribute)->value();
    }
    if (attribute->typeId() == KXAttributeFloat::staticType()) {
        return kxSaturatingCast<int>(static_cast<const KXAttributeFloat*>(attribute)->value());
    }
    // Any other attribute type counts as depth 0, the same as having no "Z Depth", so such objects
    // match each other in copyChildren().
    return 0;
}

// The first child of exactly class T, or empty.
template <class T>
std::shared_ptr<T> firstChildOf(const KXModel& model)
{
    // Goes in child order and compares the exact class, so a child of a class derived from T is
    // passed over.
    for (const KXModel::Pointer& child : model.children()) {
        if (child->typeId() == T::staticType()) {
            return std::static_pointer_cast<T>(child);
        }
    }
    return std::shared_ptr<T>();
}

} // namespace

const KXAttributeTable<KXBaseModelScreenScene>& KXBaseModelScreenScene::attributeTable()
{
    // Built once, on the first call, and shared by all worlds. It holds member pointers rather
    // than attribute addresses, so one table can serve each instance through create() and
    // rebind(). Attributes without an adjustment below, such as "Friction" and "Bounce", get no
    // default from this table.
    static const KXAttributeTable<KXBaseModelScreenScene> table = {
        kxAttribute(&World::m_gravity, "Gravity"),
        kxAttribute(&World::m_timeWarp, "Time Warp"),
        kxAttribute(&World::m_gameSpeedMin, "Game Speed Min"),
        kxAttribute(&World::m_gameSpeedMax, "Game Speed Max"),
        kxAttribute(&World::m_speedIncrease, "Speed Increase"),
        kxAttribute(&World::m_friction, "Friction"),
        kxAttribute(&World::m_velocityDrag, "Velocity Drag"),
        kxAttribute(&World::m_bounce, "Bounce"),
        kxAttribute(&World::m_scoreMultiplier, "Score Multiplier"),
        kxAttribute(&World::m_gameDirection, "Game Direction"),
        kxAttribute(&World::m_cameraSmooth, "Camera Smooth"),
        kxAttribute(&World::m_alignCameraBorders, "Align Camera Borders"),
        kxAttribute(&World::m_backDeletionThreshold, "Back Deletion Threshold"),
        kxAttribute(&World::m_sidesDeletionThreshold, "Sides Deletion Threshold"),
        kxAttribute(&World::m_objectFrameRect, "Object Frame Rect"),
        kxAttribute(&World::m_objectFrameState1, "Object Frame State 1"),
        kxAttribute(&World::m_objectFrameState2, "Object Frame State 2"),
        kxAttribute(&World::m_objectFrameState3, "Object Frame State 3"),
        kxAttribute(&World::m_objectFrameState4, "Object Frame State 4"),
        // Defaults once every attribute exists.
        kxAdjust(&World::m_gravity).value(sg::SGPoint(0.0f, -50.0f)),
        kxAdjust(&World::m_timeWarp).value(1.0f),
        kxAdjust(&World::m_velocityDrag).value(1.0f),
        kxAdjust(&World::m_scoreMultiplier).value(1.0f),
        kxAdjust(&World::m_cameraSmooth).value(0.2f),
        kxAdjust(&World::m_backDeletionThreshold).value(300.0f),
        kxAdjust(&World::m_sidesDeletionThreshold).value(550.0f),
        kxAdjust(&World::m_objectFrameRect).then([](KXAttributeRect& rect) {
            // The full unit rectangle is the default frame. It is stored only when the attribute
            // holds something else, so a rectangle that is already equal is not written again.
            const sg::SGRect whole(0.0f, 0.0f, 1.0f, 1.0f);
            if (!rect.value().equals(whole)) {
                rect.storeValue(whole);
            }
        }),
    };
    return table;
}

KXBaseModelScreenScene::KXBaseModelScreenScene(const std::string& name)
    : KXModelScreen(name)
{
    // Fills the attribute members, which are null until this call, and applies the defaults of the
    // table.
    attributeTable().create(*this);
}

KXBaseModelScreenScene::KXBaseModelScreenScene(const KXBaseModelScreenScene& source)
    : KXModelScreen(source)
{
    // The attribute members are not carried over by this constructor and start as null. Rebinding
    // points them at the attributes of the copy; without it the getters would answer their
    // fallbacks instead of the copied values.
    attributeTable().rebind(*this);
}

void KXBaseModelScreenScene::childAdded(const Pointer& child)
{
    KXModelScreen::childAdded(child);
    m_levelSections.childAdded(child);
    if (!child) {
        return;
    }
    // A later component of the same class replaces the held one. With A added and then B, B is
    // used; after loading, findComponents() picks A, the first in child order.
    if (child->typeId() == KXModelComponentForcedMovement::staticType()) {
        m_forcedMovement = std::static_pointer_cast<KXModelComponentForcedMovement>(child);
    } else if (child->typeId() == KXModelComponentDeletionThreshold::staticType()) {
        m_deletionThreshold = std::static_pointer_cast<KXModelComponentDeletionThreshold>(child);
    }
}

void KXBaseModelScreenScene::childRemoved(const Pointer& child)
{
    KXModelScreen::childRemoved(child);
    m_levelSections.childRemoved(child);
    // Compares identity, not class, so removing a component that an later one had already replaced
    // leaves the current link alone.
    if (child && child == m_forcedMovement) {
        m_forcedMovement.reset();
    }
    if (child && child == m_deletionThreshold) {
        m_deletionThreshold.reset();
    }
}

void KXBaseModelScreenScene::allChildrenRemoved()
{
    KXModelScreen::allChildrenRemoved();
    // The list and both links hold shared pointers or entries for children that are gone now, so
    // all three are emptied together with the base class.
    m_levelSections.clear();
    m_forcedMovement.reset();
    m_deletionThreshold.reset();
}

// Overwrites both links from the current child list, whatever childAdded() had set, and empties a
// link that has no matching child. It must run after the base class has loaded the children, as
// both callers do.
void KXBaseModelScreenScene::findComponents()
{
    m_forcedMovement = firstChildOf<KXModelComponentForcedMovement>(*this);
    m_deletionThreshold = firstChildOf<KXModelComponentDeletionThreshold>(*this);
}

void KXBaseModelScreenScene::unpackConnections(const KXMessagePackMap& map)
{
    KXModelScreen::unpackConnections(map);
    findComponents();
}

void KXBaseModelScreenScene::initConnectionWithDictionary(sg::SGDictionary* dictionary)
{
    KXModelScreen::initConnectionWithDictionary(dictionary);
    findComponents();
}

// After a deep copy, characters in the groups of the other sections are replaced by init section
// characters of equal depth. Say the init section has a character at depth 3 and a group holds
// characters at depths 1 and 3: the second is replaced in its place, and the first stays because
// nothing matches it.
void KXBaseModelScreenScene::copyChildren(const KXModel& source, bool deep, bool registerCopies, bool silent)
{
    KXModelScreen::copyChildren(source, deep, registerCopies, silent);
    // The replacement below edits groups inside the sections, so it is kept to deep copies.
    if (!deep) {
        return;
    }
    std::shared_ptr<KXModelLevelSection> initSection;
    // The first section flagged as init is the source. Further flagged sections are handled like
    // ordinary ones, and without any flagged section the copy stays as the base class made it.
    for (const std::shared_ptr<KXModelLevelSection>& section : levelSections()) {
        if (section->initSection()) {
            initSection = section;
            break;
        }
    }
    if (!initSection) {
        return;
    }
    // This list, the sections and the child lists below are local copies, because the loop inserts
    // and removes children while it walks them. Iterating the live lists could invalidate the
    // iterators.
    const List initChildren = initSection->children();
    const std::vector<std::shared_ptr<KXModelLevelSection>> sections = levelSections();
    for (const std::shared_ptr<KXModelLevelSection>& section : sections) {
        if (section == initSection) {
            continue;
        }
        const List sectionChildren = section->children();
        for (const Pointer& group : sectionChildren) {
            // Only characters inside groups are considered; a character placed directly in a
            // section keeps its own model.
            if (group->typeId() != KXModelObjectGroup::staticType()) {
                continue;
            }
            const List members = group->children();
            for (const Pointer& member : members) {
                if (member->typeId() != KXModelObjectAssetCharacter::staticType()) {
                    continue;
                }
                const int depth = zDepthOf(*member);
                for (const Pointer& character : initChildren) {
                    if (character->typeId() == KXModelObjectAssetCharacter::staticType() &&
                        zDepthOf(*character) == depth) {
                        // The insertion comes before the removal because the index can be looked
                        // up only while the old member is still in the group. With the member at
                        // index 1, the new character goes in at 1 and the old one is then taken
                        // out, so the order of the group is kept.
                        group->insertChild(character, static_cast<int>(group->indexOfChild(member)), true);
                        group->removeChild(member, true);
                        // The first init character of that depth wins. Going on would look up the
                        // index of a member that has already been removed.
                        break;
                    }
                }
            }
        }
    }
}

bool KXBaseModelScreenScene::contains(const Pointer& model) const
{
    if (KXModelScreen::contains(model)) {
        return true;
    }
    // Looks one level down: a model inside a group of a section is not a direct child of that
    // section and is not found through it.
    for (const std::shared_ptr<KXModelLevelSection>& section : levelSections()) {
        if (section->hasChild(model)) {
            return true;
        }
    }
    return false;
}

std::vector<std::shared_ptr<KXModelObject>> KXBaseModelScreenScene::objects() const
{
    // The base call returns a separate vector, so appending the section objects does not touch the
    // screen's own list.
    std::vector<std::shared_ptr<KXModelObject>> result = KXModelScreen::objects();
    for (const std::shared_ptr<KXModelLevelSection>& section : levelSections()) {
        const std::vector<std::shared_ptr<KXModelObject>>& sectionObjects = section->objects();
        result.insert(result.end(), sectionObjects.begin(), sectionObjects.end());
    }
    return result;
}

const sg::SGPoint& KXBaseModelScreenScene::gravity() const
{
    // The result is a reference, so the fallback has to outlive the call; a local point would
    // leave the caller with a dangling reference.
    static const sg::SGPoint zero;
    return m_gravity != nullptr ? m_gravity->value() : zero;
}

float KXBaseModelScreenScene::timeWarp() const
{
    // The 0 here stands in for a missing attribute and is not the default of a new world, which
    // the table sets to 1. The same split applies to velocity drag, score multiplier and camera
    // smoothing.
    return kxValueOr(m_timeWarp, 0.0f);
}

float KXBaseModelScreenScene::friction() const
{
    return kxValueOr(m_friction, 0.0f);
}

float KXBaseModelScreenScene::velocityDrag() const
{
    return kxValueOr(m_velocityDrag, 0.0f);
}

float KXBaseModelScreenScene::bounce() const
{
    return kxValueOr(m_bounce, 0.0f);
}

float KXBaseModelScreenScene::scoreMultiplier() const
{
    return kxValueOr(m_scoreMultiplier, 0.0f);
}

float KXBaseModelScreenScene::gameDirection() const
{
    return kxValueOr(m_gameDirection, 0.0f);
}

float KXBaseModelScreenScene::cameraSmooth() const
{
    return kxValueOr(m_cameraSmooth, 0.0f);
}

bool KXBaseModelScreenScene::alignCameraBorders() const
{
    return kxValueOr(m_alignCameraBorders, false);
}

const sg::SGRect& KXBaseModelScreenScene::objectFrameRect() const
{
    // Static for the same reason as in gravity(): a reference to it is returned.
    static const sg::SGRect zero;
    return m_objectFrameRect != nullptr ? m_objectFrameRect->value() : zero;
}

int KXBaseModelScreenScene::objectFrameState(std::size_t index) const
{
    const KXAttributeFrameEdgeState* const states[] = {m_objectFrameState1, m_objectFrameState2,
                                                       m_objectFrameState3, m_objectFrameState4};
    // The range is tested first, so the array is never read past its four entries. Index 0 reads
    // "Object Frame State 1" and index 3 reads "Object Frame State 4"; a null entry also gives 0.
    if (index >= 4 || states[index] == nullptr) {
        return 0;
    }
    return states[index]->rawValue();
}

float KXBaseModelScreenScene::gameSpeedMin() const
{
    // The world's own value is worked out first and passed as the fallback. The choice is made per
    // value, so a component with only one of the speed attributes overrides just that one.
    return componentValue(m_forcedMovement, "Froce Min", kxValueOr(m_gameSpeedMin, 0.0f));
}

float KXBaseModelScreenScene::gameSpeedMax() const
{
    return componentValue(m_forcedMovement, "Force Max", kxValueOr(m_gameSpeedMax, 0.0f));
}

float KXBaseModelScreenScene::speedIncrease() const
{
    return componentValue(m_forcedMovement, "Force Increase", kxValueOr(m_speedIncrease, 0.0f));
}

float KXBaseModelScreenScene::backDeletionThreshold() const
{
    // Without a component, or without this attribute in it, the world's own margin applies, which
    // the table sets to 300 for a new world.
    return componentValue(m_deletionThreshold, "Back Deletion Threshold", kxValueOr(m_backDeletionThreshold, 0.0f));
}

float KXBaseModelScreenScene::sidesDeletionThreshold() const
{
    return componentValue(m_deletionThreshold, "Sides Deletion Threshold", kxValueOr(m_sidesDeletionThreshold, 0.0f));
}

std::shared_ptr<KXModelScreenScene> KXBaseModelScreenScene::sceneWithKey(const std::string& key)
{
    KXModelController* store = KXModelController::shared();
    // With several worlds under one key the earliest in the store is returned, so repeated calls
    // give the same world while the store is unchanged.
    for (const std::shared_ptr<KXModelScreenScene>& world : store->getModels<KXModelScreenScene>()) {
        if (world->key() == key) {
            return world;
        }
    }
    std::shared_ptr<KXModelScreenScene> world = KXModelScreenScene::create();
    // The key is set before the world is added, so it enters the store already carrying the key
    // that later lookups compare.
    if (world->m_key != nullptr) {
        world->m_key->setValue(key, true);
    }
    store->addModel(world, -1);
    return world;
}
