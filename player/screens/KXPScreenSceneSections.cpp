// Level sections of the game scene: choice, placement, the object-creation queue, linking and the
// start and checkpoint placements.
#include "player/screens/KXPScreenScene.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

#include <box2d/box2d.h>

#include "description/models/objects/KXBaseModelLinker.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectGroup.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGArray.h"
#include "engine/math/SGAffineTransform.h"
#include "engine/menus/SGMenu.h"
#include "engine/menus/SGMenuItem.h"
#include "engine/sprites/SGSprite.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectGroup.h"
#include "player/objects/KXPObjectText.h"
#include "player/progress/KXPCheckpoint.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/screens/KXPColorSprite.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInputMotorJoint.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreensController.h"

namespace {

constexpr int kSectionMenuTag = 100;
// The limit on the empty rounds in one chooseNextSection call. A section whose counter stands at
// 21 is free after the last round; one at 22 still has 1 left, so the call can answer null. The
// lowered counters stay, and the next call goes on from them.
constexpr int kEmptyChoiceRetries = 21;
// activateNextCheckpoint counts from 0 at the first meeting and stops once the count is above 10,
// so the twelfth meeting of the same section ends the search.
constexpr int kCheckpointSectionRepeats = 10;
constexpr float kCheckpointEmptyStep = 100.0f;
// Bounds the search when no section can be chosen: from 0 in steps of 100 it ends after 10001
// tries.
constexpr float kCheckpointSearchLimit = 1000000.0f;
const char* const kCheckpointPowerup = "kPowerupCheckpoint";

sg::SGPoint gameDirection()
{
    return KXPGameplaySettings::shared()->gameplayDirection();
}

int startSectionId()
{
    return KXPScreensController::shared()->startSectionId();
}

// Null is allowed and answers false. The model's type must match exactly, which is also what makes
// the static cast below valid.
bool isCheckpointPowerup(const KXPObjectAsset* object)
{
    if (object == nullptr || object->getType() != KXPObjectTypePowerup) {
        return false;
    }
    const auto& model = object->model();
    if (!model || model->typeId() != KXModelObjectAssetPowerup::staticType()) {
        return false;
    }
    return std::static_pointer_cast<KXModelObjectAssetPowerup>(model)->powerupType() == kCheckpointPowerup;
}

// The last object of the array whose tag is the model's id; null when none (or no model).
KXPObject* objectWithModel(sg::SGArray* objects, const std::shared_ptr<KXModelObject>& model)
{
    if (objects == nullptr || !model) {
        return nullptr;
    }
    KXPObject* found = nullptr;
    // The same cast is used where tags are set, so ids too large for an int still compare equal
    // here.
    const int tag = static_cast<int>(model->id());
    for (unsigned int i = 0; i < objects->count(); ++i) {
        auto* object = dynamic_cast<KXPObject*>(objects->objectAtIndex(i));
        if (object != nullptr && object->getTag() == tag) {
            found = object;
        }
    }
    return found;
}

// A plain button of the game field: the main animation's sprite, grey copies of it for the selected
// and disabled looks, or a transparent 100 x 100 sprite alone. Unlike the screens' buttons it skips the
// interval rule (always built) and "Image Selected". Set up from the model at state 0, time 0.
KXPObjectButton* createFieldButton(const std::shared_ptr<KXModelObjectButton>& model)
{
    const std::shared_ptr<KXModelSpriteContainer> image = model->mainAnimation();
    sg::SGSprite* normal = KXPObjectButton::spriteOf(image);
    KXPObjectButton* button = nullptr;
    if (normal != nullptr) {
        button = KXPObjectButton::create(normal, KXPObjectButton::tinted(KXPObjectButton::spriteOf(image), 128),
                                         KXPObjectButton::tinted(KXPObjectButton::spriteOf(image), 60));
    } else {
        button = KXPObjectButton::create(createColorSprite(sg::SGSize(100.0f, 100.0f), 0, 0, 0, 0), nullptr, nullptr);
    }
    button->placeAsModel(model);
    return button;
}

// Takes whatever a section's object list holds: null and nodes that are no KXPObject, such as a
// button's menu, pass through untouched.
void setObjectActive(sg::SGObject* node, bool active)
{
    auto* object = dynamic_cast<KXPObject*>(node);
    if (object == nullptr) {
        return;
    }
    object->setActive(active);
    // A disabled Box2D body keeps its fixtures and joints but neither moves nor collides. Box2D
    // forbids this switch while the world is stepping, so it must not be reached from a contact
    // callback.
    if (b2Body* body = object->getBody()) {
        body->SetEnabled(active);
    }
}

}  // namespace

// Choice and placement

std::vector<std::size_t> KXPScreenScene::candidateSections(bool useCooldown, float distance) const
{
    // The answer holds indices into m_levelSections, so it must be used before that list changes.
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < m_levelSections.size(); ++i) {
        const std::shared_ptr<KXModelLevelSection>& section = m_levelSections[i];
        if (!section || section->initSection() || section->muted()) {
            continue;
        }
        // Tested ahead of solo, so a solo section rests through its cooldown like the others.
        if (useCooldown && section->cooldownCounter() >= 1) {
            continue;
        }
        const float start = section->startDistance();
        const float end = section->endDistance();
        // The range includes its start and leaves out its end: 100 to 300 accepts 100 and 299 but
        // not 300. A negative end means no upper limit. Solo waives the range for its own section
        // and does not keep the others out.
        if (section->solo() || (start <= distance && (distance < end || end < 0.0f))) {
            result.push_back(i);
        }
    }
    return result;
}

// Draws at random among the sections that fit the distance and are not cooling; null means nothing
// fits. With two sections of cooldown 2, two calls use up both. The third finds none, spends two
// rounds taking the counters from 2 to 0, and then draws from both again.
std::shared_ptr<KXModelLevelSection> KXPScreenScene::chooseNextSection(float distance)
{
    if (m_levelSections.empty()) {
        return nullptr;
    }
    std::vector<std::size_t> candidates = candidateSections(true, distance);
    // Cooling sections come back one round at a time; an empty round costs every counter 1.
    for (int round = 0; candidates.empty() && round < kEmptyChoiceRetries; ++round) {
        // Every section counts down here, including the muted ones and those out of range, not
        // just those that would fit this distance.
        for (const std::shared_ptr<KXModelLevelSection>& section : m_levelSections) {
            if (section && section->cooldownCounter() >= 1) {
                section->setCooldownCounter(section->cooldownCounter() - 1);
            }
        }
        candidates = candidateSections(true, distance);
    }
    if (candidates.empty()) {
        return nullptr;
    }
    const std::shared_ptr<KXModelLevelSection>& picked =
        m_levelSections[candidates[static_cast<std::size_t>(std::rand()) % candidates.size()]];
    // The cooldown starts with the choice, not with the placement: a caller that drops the section
    // it was given has still used it up.
    picked->setCooldownCounter(picked->playCooldown());
    return picked;
}

// Only queues the section; its objects are made later by serveCreationQueue. The width is returned
// so that the caller can move the next placement distance on, and a null section moves it by 0.
float KXPScreenScene::addLevelSection(const std::shared_ptr<KXModelLevelSection>& section, float distance)
{
    if (!section) {
        return 0.0f;
    }
    playerLog("add level section: %u", static_cast<unsigned int>(section->id()));
    // Kept on the shared section, so placing the same section again overwrites it. storeCheckpoint
    // reads it back as the distance to place from after a restart.
    section->setPlacementOffset(distance);
    KXPSectionCreation record;
    const sg::SGPoint d = gameDirection();
    // Turns a distance along the game direction into a shift for the section's objects: direction
    // (0, 1) and distance 500 give (0, 500).
    record.offset = sg::SGPoint(d.x * distance, d.y * distance);
    record.next = 0;
    record.section = section;
    record.objects = sg::SGArray::create();
    // This one reference belongs to the queued record. Copies of the record share the pointer
    // without retaining it again, so it must be released exactly once, by completeSection or by
    // clearCreationQueue.
    record.objects->retain();
    m_creationQueue.push_back(record);
    return section->width();
}

// The creation queue

void KXPScreenScene::processCreationQueue(int limit)
{
    serveCreationQueue(limit);
}

// True means that one section was completed or that the queue was empty, not that nothing is left.
// Looping until true finishes a single section when several wait.
bool KXPScreenScene::processObjectCreationQueue()
{
    return serveCreationQueue(kMaxCreationsPerFrame);
}

// Serves the front record from where it last stopped, and moves it to the back if the limit is
// reached first, so waiting sections take turns. With limit 3, section A of 5 children and B of 2:
// the first call makes three of A, the second completes B, the third makes the last two of A and
// completes it.
bool KXPScreenScene::serveCreationQueue(int limit)
{
    if (m_creationQueue.empty()) {
        return true;
    }
    // A limit below 1 would requeue the front record for ever without progress.
    const std::size_t perCall = static_cast<std::size_t>(std::max(limit, 1));
    const std::size_t first = m_creationQueue.front().next;
    // Kept alive here; its object list is read in place, one index at a time, so that a call costs
    // the children it serves, never the whole list.
    const std::shared_ptr<KXModelLevelSection> section = m_creationQueue.front().section;
    for (std::size_t index = first;; ++index) {
        // Fetched anew on each pass, so no reference into the list is held while a child is being
        // made.
        const std::vector<std::shared_ptr<KXModelObject>>& children = section->objects();
        // Tested before the limit, so a section with exactly as many children left as the limit
        // allows is completed in this call rather than needing another.
        if (index >= children.size()) {
            // The record is copied and taken off the queue before it is completed, because erasing
            // would invalidate a reference to the front, and a record still queued could have its
            // list released a second time.
            KXPSectionCreation record = m_creationQueue.front();
            m_creationQueue.erase(m_creationQueue.begin());
            completeSection(record);
            return true;
        }
        if (index - first >= perCall) {
            KXPSectionCreation record = m_creationQueue.front();
            record.next = index;
            m_creationQueue.erase(m_creationQueue.begin());
            m_creationQueue.push_back(record);
            return false;
        }
        // Hidden children are skipped but count towards the limit.
        const std::shared_ptr<KXModelObject> child = children[index];
        if (child && !child->hidden()) {
            // Passed by reference into the queue: the front record must stay in place while the
            // child is made.
            createSectionChild(child, m_creationQueue.front());
        }
    }
}

// Labels, buttons and groups are built here by exact type; everything else goes through
// createObject. Whatever is made is added to the record's list, in which completeSection looks for
// the ends of its linkers.
void KXPScreenScene::createSectionChild(const std::shared_ptr<KXModelObject>& model, KXPSectionCreation& record)
{
    const KXTypeId type = model->typeId();
    const int tag = static_cast<int>(model->id());
    if (type == KXModelObjectLabel::staticType()) {
        KXPObjectText* text = KXPObjectText::create(std::static_pointer_cast<KXModelObjectLabel>(model));
        if (text == nullptr) {
            return;
        }
        const sg::SGPoint at = text->getPosition();
        text->setPosition(sg::SGPoint(at.x + record.offset.x, at.y + record.offset.y));
        // The tag is how objectWithModel finds this label again when a linker names it.
        text->setTag(tag);
        m_camera->addChild(text, model->zDepth());
        text->setWorldLayer(m_camera);
        text->update(0.0f);
        record.objects->addObject(text);
        return;
    }
    if (type == KXModelObjectButton::staticType()) {
        auto buttonModel = std::static_pointer_cast<KXModelObjectButton>(model);
        KXPObjectButton* button = createFieldButton(buttonModel);
        button->setTarget(this, SG_MENU_SELECTOR(KXPScreen::buttonAction));
        button->initWithModel(buttonModel);
        button->update(0.0f);
        // Each button gets a menu of its own, so that touch priority and drawing depth can follow
        // that button's model.
        sg::SGMenu* menu = sg::SGMenu::create(buttonModel->blockTouch());
        menu->setAnchorPoint(sg::SGPoint(0.0f, 0.0f));
        menu->setPosition(sg::SGPoint(0.0f, 0.0f));
        menu->setTag(kSectionMenuTag);
        menu->addChild(button, 0);
        // The lowest depth has no negation; it takes the last place.
        const int depth = model->zDepth();
        // Lower numbers come first, so the negation lets the button drawn on top take the touch:
        // depth 5 gives -5, ahead of depth 2 with -2. Negating the lowest int would overflow.
        menu->setTouchPriority(depth == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -depth);
        m_camera->addChild(menu, depth);
        record.objects->addObject(menu);
        return;
    }
    if (type == KXModelObjectGroup::staticType()) {
        KXPObjectGroup* group = KXPObjectGroup::create(std::static_pointer_cast<KXModelObjectGroup>(model));
        if (group == nullptr) {
            return;
        }
        m_camera->addChild(group, model->zDepth());
        group->setWorldLayer(m_camera);
        record.objects->addObject(group);
        return;
    }
    // The start check is on, so a character is made only if this is the section the play starts
    // in.
    KXPObjectAsset* object =
        createObject(model, static_cast<int>(record.section->id()), record.offset, true);
    if (object == nullptr) {
        return;
    }
    // Inert until the whole section exists.
    record.objects->addObject(object);
    // A section can be spread over several calls, and a live body could fall or be pushed out of
    // place before the joints that hold it are made.
    setObjectActive(object, false);
}

// Runs once per record, after its last child: wakes the objects, links them, then gives up the
// list. Linkers are resolved only now because either end may come late in the section's child
// order.
void KXPScreenScene::completeSection(KXPSectionCreation& record)
{
    sg::SGArray* objects = record.objects;
    if (objects != nullptr) {
        for (unsigned int i = 0; i < objects->count(); ++i) {
            setObjectActive(objects->objectAtIndex(i), true);
        }
    }
    for (const std::shared_ptr<KXModelLinker>& linker : record.section->children<KXModelLinker>()) {
        const std::shared_ptr<KXModelObject> modelA = linker->objectA();
        const std::shared_ptr<KXModelObject> modelB = linker->objectB();
        if (!modelA || !modelB) {
            continue;
        }
        // The search is confined to this record's objects. When the same section stands in the
        // field twice, each placement is linked to its own objects although both carry the same
        // tags.
        KXPObject* a = objectWithModel(objects, modelA);
        KXPObject* b = objectWithModel(objects, modelB);
        if (a != nullptr && b != nullptr) {
            linkObjects(linker, a, b);
            if (b->getBody() != nullptr && b->getParent() == m_camera) {
                const sg::SGPoint at = b->getPosition();
                playerLog("Created motor at: %f %f", static_cast<double>(at.x), static_cast<double>(at.y));
            }
        } else if (a == nullptr && b != nullptr && modelA->typeId() == KXModelObjectAssetPowerup::staticType()) {
            // What hangs on a checkpoint already taken goes with it.
            b->removeFromParentAndCleanup(true);
        }
    }
    // Objects that were added to the field are held by their parent nodes and outlive the list.
    // Clearing the pointer keeps the record from releasing it again.
    if (objects != nullptr) {
        objects->removeAllObjects();
        objects->release();
        record.objects = nullptr;
    }
}

// Drops sections that are waiting or half made and releases their lists. Objects already placed
// are not taken out of the field here, so resetScene empties the field first.
void KXPScreenScene::clearCreationQueue()
{
    for (KXPSectionCreation& record : m_creationQueue) {
        if (record.objects != nullptr) {
            record.objects->release();
            record.objects = nullptr;
        }
    }
    m_creationQueue.clear();
}

// Objects

KXPObjectAsset* KXPScreenScene::createObject(const std::shared_ptr<KXBaseModelObject>& model, int sectionId,
                                             const sg::SGPoint& offset, bool checkStart)
{
    // Null is a normal answer here, not just a failure: it also stands for a character outside the
    // start section and for a checkpoint that is already stored. Callers must test for it.
    if (!model || m_camera == nullptr) {
        return nullptr;
    }
    KXPObjectAsset* object = KXPObjectAsset::createAsset(model);
    if (object == nullptr) {
        return nullptr;
    }
    if (checkStart && object->getType() == KXPObjectTypeCharacter && startSectionId() != sectionId) {
        object->setState(KXPObjectStateRemoved);
        return nullptr;
    }
    object->setSpawning(model->hasSpawner());
    object->setSectionId(sectionId);
    const sg::SGPoint at = model->position(0, 0.0f);
    object->setPosition(sg::SGPoint(at.x + offset.x, at.y + offset.y));
    object->setTag(static_cast<int>(model->id()));
    // Done before the object joins the field. A powerup designed at (300, 50) in a section placed
    // at 1000 along (1, 0) lands at (1300, 50); if the stored checkpoint is there, it is not made
    // again and cannot be collected a second time after a restore.
    if (isCheckpointPowerup(object)) {
        const KXPCheckpoint* checkpoint = KXPCheckpointStore::current();
        if (checkpoint != nullptr && object->getPosition().equals(checkpoint->position)) {
            return nullptr;
        }
    }
    m_camera->addChild(object, model->zDepth());
    object->setWorldLayer(m_camera);
    object->createPhysicsBody(m_world, true);
    object->update(0.0f);
    if (object->getType() == KXPObjectTypeMirror) {
        addMirror(object);
    }
    return object;
}

// Joins B to A in one of two ways. Text, linear movers and spawning objects become child nodes of
// A and follow its transform; other objects are hinged to A by a Box2D revolute joint.
void KXPScreenScene::linkObjects(const std::shared_ptr<KXModelLinker>& linker, KXPObject* objectA, KXPObject* objectB)
{
    if (!linker || objectA == nullptr || objectB == nullptr || objectA == objectB) {
        return;
    }
    auto* assetA = dynamic_cast<KXPObjectAsset*>(objectA);
    auto* assetB = dynamic_cast<KXPObjectAsset*>(objectB);
    const bool textB = objectB->getType() == KXPObjectTypeText;
    if (textB || (assetB != nullptr && assetB->hasLinearMovement()) || objectB->isSpawning()) {
        // Maps B's space into A's. It has to be taken while B still hangs on its old parent, since
        // the world transform depends on that chain.
        const sg::SGAffineTransform t =
            sg::affineTransformConcat(objectB->nodeToWorldTransform(), objectA->worldToNodeTransform());
        // Holds B between the two parents, as the old parent's reference may be the last one.
        objectB->retain();
        objectB->removeFromParentAndCleanup(false);
        // Position, rotation and scale are already contained in t. Left as they were, they would
        // be applied twice and B would jump away from where it stood.
        objectB->setPosition(sg::SGPoint(0.0f, 0.0f));
        objectB->setRotation(0.0f);
        objectB->setScale(1.0f);
        objectA->addChild(objectB);
        objectB->setAdditionalTransform(t);
        objectB->release();
        if (!textB && assetB != nullptr) {
            assetB->setAttachedToParent(true);
        }
        return;
    }
    // Only assets are given a missing body here. An end that still has none leaves the pair
    // without a joint.
    if (assetA != nullptr && assetA->getBody() == nullptr) {
        assetA->createPhysicsBody(m_world, false);
    }
    if (assetB != nullptr && assetB->getBody() == nullptr) {
        assetB->createPhysicsBody(m_world, false);
    }
    b2Body* bodyA = objectA->getBody();
    b2Body* bodyB = objectB->getBody();
    if (bodyA == nullptr || bodyB == nullptr || m_world == nullptr) {
        return;
    }
    b2RevoluteJointDef definition;
    // Linked parts often overlap at the hinge; collisions between them would push against the
    // joint.
    definition.collideConnected = false;
    const sg::SGPoint at = objectB->getPosition();
    // The pivot is B's current position converted to metres. Initialize derives the local anchors
    // and the reference angle from where the bodies stand now, so both must already be in place.
    definition.Initialize(bodyA, bodyB,
                          b2Vec2(at.x * KXPObjectAsset::kMetresPerPoint, at.y * KXPObjectAsset::kMetresPerPoint));
    auto* joint = static_cast<b2RevoluteJoint*>(m_world->CreateJoint(&definition));
    joint->SetMaxMotorTorque(linker->torque());
    if (linker->buttonActivated()) {
        // The motor speed is still the definition's default of 0, so the motor acts as a brake of
        // up to the set torque until the speed is changed through the record handed to the input
        // controller.
        joint->EnableMotor(true);
        if (m_inputController != nullptr) {
            KXPInputMotorJoint record;
            record.joint = joint;
            record.linker = linker;
            m_inputController->addMotorJoint(record);
        }
    } else {
        // With speed 0 the motor stays off and B swings freely, instead of being braked as above.
        joint->EnableMotor(linker->speed() != 0.0f);
        // Box2D counts counter-clockwise as positive, so a linker speed of 2 becomes -2 radians
        // per second, a clockwise turn of B against A.
        joint->SetMotorSpeed(-linker->speed());
    }
}

// Builds the objects linked to one that already stands in the field, at their designed places
// relative to it, and links them. The object itself is reused as its own end of each linker.
void KXPScreenScene::remakeLinkers(KXPObjectAsset* object)
{
    if (object == nullptr || !object->model() || m_camera == nullptr) {
        return;
    }
    auto ownModel = std::dynamic_pointer_cast<KXModelObject>(object->model());
    if (!ownModel) {
        return;
    }
    const sg::SGPoint design = ownModel->position(0, 0.0f);
    const sg::SGPoint now = object->getPosition();
    // How far the object is from its design position, section offset included. Designed at (200,
    // 50) and now at (1200, 80) gives (1000, 30), so a partner designed at (260, 50) is made at
    // (1260, 80).
    const sg::SGPoint shift(now.x - design.x, now.y - design.y);
    auto makeEnd = [&](const std::shared_ptr<KXModelObject>& model) -> KXPObject* {
        if (model == ownModel) {
            return object;
        }
        if (model->typeId() == KXModelObjectLabel::staticType()) {
            KXPObjectText* text = KXPObjectText::create(std::static_pointer_cast<KXModelObjectLabel>(model));
            if (text == nullptr) {
                return nullptr;
            }
            const sg::SGPoint at = text->getPosition();
            text->setPosition(sg::SGPoint(at.x + shift.x, at.y + shift.y));
            text->setTag(static_cast<int>(model->id()));
            m_camera->addChild(text, model->zDepth());
            text->setWorldLayer(m_camera);
            return text;
        }
        // The start check is off: a linked character is made whichever section the object belongs
        // to.
        KXPObjectAsset* made = createObject(model, object->sectionId(), shift, false);
        // Stays inert until linkObjects has joined it; a null result is accepted here and tested
        // by the loop below.
        setObjectActive(made, false);
        return made;
    };
    for (const std::shared_ptr<KXModelLinker>& linker : collectLinkers(ownModel, false)) {
        const std::shared_ptr<KXModelObject> modelA = linker->objectA();
        const std::shared_ptr<KXModelObject> modelB = linker->objectB();
        if (!modelA || !modelB) {
            continue;
        }
        KXPObject* a = makeEnd(modelA);
        KXPObject* b = makeEnd(modelB);
        if (a == nullptr || b == nullptr) {
            continue;
        }
        linkObjects(linker, a, b);
        setObjectActive(a, true);
        setObjectActive(b, true);
    }
}

// Start placement

void KXPScreenScene::placeStartSection()
{
    // The fallback when no start section is set or the set one is not in this world: the first
    // section becomes the start.
    if (m_levelSections.empty()) {
        return;
    }
    const std::shared_ptr<KXModelLevelSection>& first = m_levelSections.front();
    // Must precede the creation of objects: createObject compares this id with the section's and
    // would discard the section's characters if it were set later.
    KXPScreensController::shared()->setStartSectionId(static_cast<int>(first->id()));
    m_nextSectionAt += addLevelSection(first, m_nextSectionAt);
    bool done = false;
    while (!done) {
        playerLog("[start] updaing object creation queue");
        done = processObjectCreationQueue();
    }
}

void KXPScreenScene::placeInitialSections()
{
    // An id of 0 means that no start was chosen. An id that matches none of the sections leaves
    // placed false and leads to the first section as well.
    const int start = startSectionId();
    bool placed = false;
    if (start != 0 && !m_levelSections.empty()) {
        for (const std::shared_ptr<KXModelLevelSection>& section : m_levelSections) {
            if (!section || static_cast<int>(section->id()) != start) {
                continue;
            }
            placed = true;
            m_nextSectionAt += addLevelSection(section, m_nextSectionAt);
            playerLog("[destinetion] updaing object creation queue");
            // Each placed section is completed before the loop goes on, so its objects exist when
            // the caller restores a checkpoint.
            while (!processObjectCreationQueue()) {
            }
        }
    }
    if (!placed) {
        placeStartSection();
    }
}

// Runs updates of zero time until sections reach the horizon, so the field ahead is filled before
// the play moves.
void KXPScreenScene::fillGenerationHorizon()
{
    bool moved = true;
    while (moved && m_nextSectionAt < m_generationHorizon) {
        const float before = m_nextSectionAt;
        update(0.0f);
        // An update that places nothing ends the loop; otherwise a world with no section to choose
        // would keep it running for ever.
        moved = m_nextSectionAt != before;
    }
    playerLog("updaing object creation queue");
    while (!processObjectCreationQueue()) {
    }
    // Comes after the queue has been served, so that characters made from the sections are counted
    // and not made twice.
    createStartCharacters(startSectionId());
}

// A fallback for worlds whose characters stand in an init section rather than in the start
// section. Init sections are left out by candidateSections, so their characters have to be fetched
// here.
void KXPScreenScene::createStartCharacters(int startSectionId)
{
    KXPInputController* controller = KXPInputController::current();
    if (controller != nullptr && controller->characters() != nullptr && controller->characters()->count() > 0) {
        return;
    }
    KXModelController* store = KXModelController::shared();
    auto start = store->getModel<KXModelLevelSection>(static_cast<std::uint32_t>(startSectionId));
    if (!start) {
        return;
    }
    std::shared_ptr<KXModel> world;
    // A section can have several parents; the first that is a scene screen is taken as its world.
    for (const KXModel::Pointer& parent : start->parents()) {
        if (parent && parent->typeId() == KXModelScreenScene::staticType()) {
            world = parent;
            break;
        }
    }
    if (!world) {
        return;
    }
    for (const std::shared_ptr<KXModelLevelSection>& section : store->getModels<KXModelLevelSection>()) {
        if (!section->initSection() || !section->hasParent(world)) {
            continue;
        }
        for (const std::shared_ptr<KXModelObjectAssetCharacter>& character :
             section->children<KXModelObjectAssetCharacter>()) {
            if (!character->hidden()) {
                // No start check, as the id passed is the init section's and differs from the
                // start id in the usual case, which would discard the character. The offset is
                // zero because these characters stand at their design positions.
                createObject(character, static_cast<int>(section->id()), sg::SGPoint(0.0f, 0.0f), false);
            }
        }
    }
}

// Checkpoints

KXPObjectAsset* KXPScreenScene::findCheckpointPowerup(sg::SGNode* node)
{
    // Null means the whole game field. The search then goes depth first, descending only through
    // nodes that are KXPObjects.
    sg::SGNode* root = node != nullptr ? node : m_camera;
    if (root == nullptr) {
        return nullptr;
    }
    KXPObjectAsset* best = nullptr;
    float bestDistance = 0.0f;
    sg::SGArray* children = root->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* object = dynamic_cast<KXPObject*>(children->objectAtIndex(i));
        if (object == nullptr) {
            continue;
        }
        auto* asset = dynamic_cast<KXPObjectAsset*>(object);
        if (asset != nullptr && asset->getState() != KXPObjectStateActive && isCheckpointPowerup(asset)) {
            const float distance = asset->gameplayDistance();
            // Picks the nearest checkpoint not yet active; a negative distance is passed over. On
            // a tie the one found first stays.
            if (distance >= 0.0f && (best == nullptr || distance < bestDistance)) {
                best = asset;
                bestDistance = distance;
            }
        }
        KXPObjectAsset* inner = findCheckpointPowerup(object);
        if (inner != nullptr) {
            // No test for a negative distance is needed, because the inner call has already
            // filtered its results.
            const float distance = inner->gameplayDistance();
            if (best == nullptr || distance < bestDistance) {
                best = inner;
                bestDistance = distance;
            }
        }
    }
    return best;
}

// Activates the nearest checkpoint waiting in the field. If there is none, it looks through the
// sections that could come next and makes just the checkpoint object of the first fitting one,
// without the rest of that section.
void KXPScreenScene::activateNextCheckpoint()
{
    if (KXPObjectAsset* found = findCheckpointPowerup(nullptr)) {
        found->setState(KXPObjectStateActive);
        playerLog("Checkpoint powerup activated for object that already created with distance: %f",
                  static_cast<double>(found->gameplayDistance()));
        return;
    }
    // A local position: the search runs ahead without moving m_nextSectionAt. The choices are real
    // ones, though, and change the sections' cooldown counters.
    float b = m_nextSectionAt;
    std::map<const KXModelLevelSection*, int> meetings;
    while (b <= kCheckpointSearchLimit) {
        std::shared_ptr<KXModelLevelSection> section = chooseNextSection(b);
        if (!section || section->objects().empty()) {
            b += kCheckpointEmptyStep;
            continue;
        }
        const sg::SGPoint d = gameDirection();
        for (const std::shared_ptr<KXModelObject>& child : section->objects()) {
            if (!child || !child->isKindOf(KXModelObjectAssetPowerup::staticType())) {
                continue;
            }
            if (std::static_pointer_cast<KXModelObjectAssetPowerup>(child)->powerupType() != kCheckpointPowerup) {
                continue;
            }
            KXPObjectAsset* made =
                createObject(child, static_cast<int>(section->id()), sg::SGPoint(d.x * b, d.y * b), true);
            if (made == nullptr) {
                // Null can mean that this is the checkpoint already stored, so the section's other
                // children still get their turn.
                continue;
            }
            // The section was not queued, so addLevelSection has not set this. Without it,
            // storeCheckpoint would save the distance of an earlier placement.
            section->setPlacementOffset(b);
            made->setState(KXPObjectStateActive);
            playerLog("Checkpoint powerup activated for object that was not creatied at distance %f",
                      static_cast<double>(b));
            return;
        }
        b += section->width();
        // Counting meetings also ends the search when sections have no width and b would stand
        // still. The map's keys serve as identities only, which is enough while m_levelSections
        // holds the sections.
        auto met = meetings.find(section.get());
        if (met == meetings.end()) {
            meetings[section.get()] = 0;
        } else if (++met->second > kCheckpointSectionRepeats) {
            playerLog("Warning: checkpoint powerup NOT found");
            return;
        }
    }
}
