/*
 * Joins a scene node to a Box2D body and keeps the two in step. createAsset picks the model and
 * calls the maker registered for its type; createPhysicsBody then gives the object a body when it
 * needs one. Each update swaps in a waiting fixture, runs the base frame and the sound, and then
 * either drives the body and copies its placement to the node or moves the body after its parent.
 * Display overlays decide which animation is shown and which shape collides. Functions installed
 * from outside sit in one shared record.
 */
#include "player/objects/KXPObjectAsset.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "audio/sound/KXSound.h"
#include "description/models/assets/KXModelAsset.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/components/KXModelComponent.h"
#include "description/models/components/KXModelComponentDamage.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectInstance.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/math/SGAffineTransform.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXComponent.h"
#include "player/objects/KXComponentHealth.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/progress/KXPSettingsController.h"

namespace {

// Functions that other layers install for the whole process. Each may be empty: components then
// come from KXComponent::create, damage goes straight to the health component, a living character
// is assumed, the tracked point is (0, 0) and no one is told of a new character.
struct Hooks {
    std::map<KXTypeId, KXPObjectAsset::AssetMaker> makers;
    KXPObjectAsset::ComponentFactory componentFactory;
    KXPObjectAsset::HealthDamage healthDamage;
    std::function<bool()> activeCharacter;
    std::function<sg::SGPoint()> trackedPoint;
    std::function<void(KXPObjectAsset*)> characterCreated;
};

Hooks& hooks()
{
    // Built on the first call, so makers can be registered from static initialisers in any order.
    static Hooks instance;
    return instance;
}

float length(const sg::SGPoint& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y);
}

bool finite(float value)
{
    return std::isfinite(value);
}

// A copy of a Box2D shape made by createFixtureDef (polygon or circle); null for another kind.
b2Shape* copyShape(const b2Shape* shape)
{
    if (!shape) {
        return nullptr;
    }
    switch (shape->GetType()) {
    // These three shapes hold their data by value, so the copy constructor yields an independent
    // shape that the caller must delete.
    case b2Shape::e_polygon:
        return new b2PolygonShape(*static_cast<const b2PolygonShape*>(shape));
    case b2Shape::e_circle:
        return new b2CircleShape(*static_cast<const b2CircleShape*>(shape));
    case b2Shape::e_edge:
        return new b2EdgeShape(*static_cast<const b2EdgeShape*>(shape));
    default:
        return nullptr;
    }
}

KXPObjectAsset* makeRegistered(KXTypeId type, const std::shared_ptr<KXBaseModelObject>& model)
{
    // find, not the index operator, so that asking for an unknown type adds no empty maker to the
    // map.
    auto it = hooks().makers.find(type);
    if (it == hooks().makers.end() || !it->second) {
        return nullptr;
    }
    return it->second(model);
}

} // namespace

// --- set-up and destruction ---

KXPObjectAsset::KXPObjectAsset(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObject(model), m_settings(KXPGameplaySettings::shared())
{
    // Without a model the node keeps its default placement; likewise, a missing object asset or
    // asset ends the set-up early with what has been done so far.
    if (!model) {
        return;
    }
    setPosition(model->position(0, 0.0f));
    setRotation(model->rotation(0, 0.0f));
    const sg::SGPoint scale = model->scale(0, 0.0f);
    setScaleX(scale.x);
    setScaleY(scale.y);
    auto objectAsset = std::dynamic_pointer_cast<KXModelObjectAsset>(model);
    if (!objectAsset) {
        return;
    }
    if (std::shared_ptr<KXModelSound> idle = objectAsset->idleSound()) {
        m_sound = new KXSound(idle, 1);
    }
    std::shared_ptr<KXModelAsset> asset = objectAsset->asset();
    if (!asset) {
        return;
    }
    for (const KXModel::Pointer& child : asset->children()) {
        auto componentModel = std::dynamic_pointer_cast<KXModelComponent>(child);
        if (!componentModel) {
            continue;
        }
        // An installed factory replaces the default creation entirely; a null from it means this
        // model gets no component and is not tried again.
        KXComponent* component = hooks().componentFactory ? hooks().componentFactory(componentModel)
                                                          : KXComponent::create(componentModel);
        if (component) {
            // Subclass constructors have not run yet, so virtual calls a component makes on the
            // object here reach this class's versions.
            component->setObject(this);
            addComponent(component);
        }
    }
}

KXPObjectAsset::~KXPObjectAsset()
{
    // Inside a destructor this runs this class's setState. It comes first so that components and
    // removal listeners are told while the body, the sound and the components still exist; the
    // base destructor deletes the components later.
    setState(KXPObjectStateRemoved);
    destroyPhysicsBody();
    if (m_pendingFixture) {
        // A Box2D fixture definition does not own its shape, so the kept copy is freed by hand.
        delete m_pendingFixture->shape;
        m_pendingFixture.reset();
    }
    delete m_sound;
    m_sound = nullptr;
    m_listeners.clear();
    m_displayStates.clear();
    m_attachedNodes.clear();
}

KXPObjectAsset* KXPObjectAsset::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* asset = new KXPObjectAsset(model);
    // The caller gets an autoreleased object and must retain it or add it to a parent to keep it.
    asset->autorelease();
    return asset;
}

// --- factory ---

KXPObjectAsset* KXPObjectAsset::createAsset(const std::shared_ptr<KXBaseModelObject>& model)
{
    return createAsset(model, 0);
}

KXPObjectAsset* KXPObjectAsset::createAsset(const std::shared_ptr<KXBaseModelObject>& model, int depth)
{
    // The depth grows by one for each instance followed, so instances that refer to each other in
    // a circle end in null instead of endless recursion.
    if (!model || depth > kMaxInstanceDepth) {
        return nullptr;
    }
    const KXTypeId type = model->typeId();

    if (type == KXModelObjectInstance::staticType()) {
        auto instance = std::static_pointer_cast<KXModelObjectInstance>(model);
        KXPObjectAsset* made = createAsset(instance->reference(), depth + 1);
        if (made) {
            // The instance's placement replaces that of the referenced model and is not combined
            // with it: scales of 2 in the reference and 3 in the instance give 3. With nested
            // instances the outermost is written last and wins. updateBounds follows because the
            // scale has changed.
            made->setPosition(instance->position(0, 0.0f));
            made->setRotation(instance->rotation(0, 0.0f));
            const sg::SGPoint scale = instance->scale(0, 0.0f);
            made->setScaleX(scale.x);
            made->setScaleY(scale.y);
            made->updateBounds();
        }
        return made;
    }

    if (type == KXModelObjectAssetUnit::staticType()) {
        auto unit = std::static_pointer_cast<KXModelObjectAssetUnit>(model);
        // A unit without an asset obstacle makes no object.
        if (!unit->assetObstacle()) {
            return nullptr;
        }
        return makeRegistered(type, model);
    }

    if (type == KXModelObjectAssetCharacter::staticType()) {
        auto objectModel = std::static_pointer_cast<KXModelObjectAssetCharacter>(model);
        const int index = KXPSettingsController::shared()->selectedCharacter();
        const std::vector<std::shared_ptr<KXModelAssetCharacter>> characters =
            KXModelController::shared()->getModels<KXModelAssetCharacter>();
        std::shared_ptr<KXModelObjectAssetCharacter> source;
        // An index outside the list, such as 3 with three characters, falls back to the character
        // the object model already names.
        if (index >= 0 && static_cast<std::size_t>(index) < characters.size()) {
            const std::shared_ptr<KXModelAssetCharacter>& chosen = characters[static_cast<std::size_t>(index)];
            const sg::SGPoint scale = objectModel->scale(0, 0.0f);
            // The chosen asset is tested at this object's scale, because it is not yet attached to
            // any object model.
            if (!chosen || !chosen->hasValidCollisionShape(scale.x, scale.y)) {
                return nullptr;
            }
            // Another character than the model's own goes into a clone, so that setAsset does not
            // change the model held by the level.
            if (std::static_pointer_cast<KXModelAsset>(chosen) != objectModel->asset()) {
                auto clone = std::static_pointer_cast<KXModelObjectAssetCharacter>(objectModel->clone(true, false));
                clone->setAsset(chosen);
                source = clone;
            } else {
                source = objectModel;
            }
        } else {
            if (!objectModel->hasValidCollisionShape()) {
                return nullptr;
            }
            source = objectModel;
        }
        // A private copy: changes to the character's model reach no shared model.
        std::shared_ptr<KXModelObjectAssetCharacter> copy = KXModelObjectAssetCharacter::create(*source);
        KXPObjectAsset* made = makeRegistered(type, copy);
        if (made) {
            // The hook runs before the caller receives the object, so it must not expect it to
            // have a parent or a body yet.
            if (hooks().characterCreated) {
                hooks().characterCreated(made);
            }
            playerLog("character created");
        }
        return made;
    }

    if (type == KXModelObjectAssetPowerup::staticType()) {
        auto powerup = std::static_pointer_cast<KXModelObjectAssetPowerup>(model);
        // A chance of 100 or more skips the random draw. A failed draw returns null, so callers
        // must be ready for a powerup that does not appear.
        const int chance = powerup->appearanceChance();
        if (chance <= 99) {
            const int r = std::rand() % 100;
            if (r > chance) {
                return nullptr;
            }
        }
        return makeRegistered(type, model);
    }

    return makeRegistered(type, model);
}

// --- virtual operations ---

void KXPObjectAsset::createPhysicsBody(b2World* world, bool mayOmit)
{
    if (!world) {
        return;
    }
    // A zero scale would flatten the shape to a line or a point, from which Box2D cannot build a
    // polygon.
    if (getScaleX() == 0.0f || getScaleY() == 0.0f) {
        return;
    }
    // An asset that touches nothing, destroys nothing and stays still can do without a body,
    // provided the caller allows it. One differing condition, such as a rotation speed of 1 or a
    // spawning object, is enough to need the body.
    if (m_collisionKind == kNoCollision && m_destroyKind == kDestroyNo && length(m_moveVector) == 0.0f &&
        m_rotationSpeed == 0.0f && m_linearMovement && !isSpawning() && mayOmit) {
        return;
    }
    std::shared_ptr<KXModelPolygon> shape = m_model ? m_model->collisionShape() : nullptr;
    if (!shape || shape->isEmpty()) {
        return;
    }
    const sg::SGAffineTransform transform = nodeToParentTransform();
    b2BodyDef bodyDefinition;
    bodyDefinition.type = b2_staticBody;
    bodyDefinition.position.Set(transform.tx * kMetresPerPoint, transform.ty * kMetresPerPoint);
    // The node measures degrees with the opposite sign to the body: a rotation of 90 becomes about
    // -1.57 radians.
    bodyDefinition.angle = getRotation() * -kDegreesToRadians;
    // Box2D asserts on a non-finite placement: such an asset gets no body.
    if (!finite(bodyDefinition.position.x) || !finite(bodyDefinition.position.y) || !finite(bodyDefinition.angle)) {
        return;
    }
    bodyDefinition.allowSleep = true;
    bodyDefinition.awake = true;
    bodyDefinition.enabled = true;
    bodyDefinition.gravityScale = 1.0f;
    // Lets code that holds the body find its asset; destroyPhysicsBody clears it again.
    bodyDefinition.userData.pointer = reinterpret_cast<uintptr_t>(this);

    b2FixtureDef fixture = createFixtureDef(shape);
    if (!fixture.shape) {
        return;
    }
    fixture.density = 0.1f;
    fixture.friction = m_settings ? m_settings->friction() : 0.0f;
    fixture.restitution = m_settings ? m_settings->restitution() : 0.0f;
    // A sensor still reports contacts but does not push other bodies, so an asset without
    // collision can be touched and passed through.
    fixture.isSensor = m_collisionKind == kNoCollision;

    // The old body goes only after the new placement and shape have proved usable, so the earlier
    // returns leave it in place. If the creation below fails, the asset has no body.
    if (m_body) {
        destroyPhysicsBody();
    }
    b2Body* body = KXPPhysicsGuard::createBody(world, bodyDefinition);
    if (!body) {
        releaseFixtureDef(fixture);
        return;
    }
    KXPPhysicsGuard::createFixture(body, fixture);
    // Box2D clones the shape when it makes a fixture, so the definition's own shape must be freed
    // on this path as on the failed one.
    releaseFixtureDef(fixture);
    body->SetSleepingAllowed(false);
    body->SetAwake(true);
    setBody(body);
}

void KXPObjectAsset::beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld)
{
    (void)contact;
    (void)fromWorld;
    callListeners(KXPAssetListenerOnContact, other);
}

void KXPObjectAsset::endContact(KXPObjectAsset* other, b2Contact* contact)
{
    (void)other;
    (void)contact;
}

void KXPObjectAsset::preSolve(KXPObjectAsset* other, b2Contact* contact, const b2Manifold* oldManifold)
{
    (void)other;
    (void)contact;
    (void)oldManifold;
}

void KXPObjectAsset::setMoveDirection(const sg::SGPoint& direction)
{
    // The direction should have length 1, as its length multiplies the speed: speed 5 with (0, 1)
    // gives (0, 5), with (0, 2) gives (0, 10). A zero direction also loses the speed, and a later
    // call cannot bring it back.
    const float speed = length(m_moveVector);
    m_moveVector = sg::SGPoint(direction.x * speed, direction.y * speed);
}

void KXPObjectAsset::spawn() {}

float KXPObjectAsset::wakeUpDistance()
{
    return 1000.0f;
}

float KXPObjectAsset::sleepDistance()
{
    return 0.0f;
}

void KXPObjectAsset::updateBounds() {}

sg::SGRect KXPObjectAsset::drawnBounds(const KXPAnimationObject* animation) const
{
    if (!animation) {
        return sg::SGRect();
    }
    sg::SGRect box = animation->boundingBox();
    const sg::SGPoint p = animation->getPosition();
    const unsigned int count = animation->getChildrenCount();
    for (unsigned int i = 0; i < count; ++i) {
        auto* piece = static_cast<sg::SGNode*>(animation->getChildren()->objectAtIndex(i));
        const sg::SGSize own = piece->getContentSize();
        // One recorded dimension is enough to skip the piece; the animation's own box has to cover
        // it.
        if (own.width != 0.0f || own.height != 0.0f) {
            continue;
        }
        // A picture without a recorded size: what it draws (its sprites) decides.
        for (unsigned int j = 0; j < piece->getChildrenCount(); ++j) {
            auto* drawn = static_cast<sg::SGNode*>(piece->getChildren()->objectAtIndex(j));
            const float w = drawn->getContentSize().width * std::fabs(drawn->getScaleX() * piece->getScaleX());
            const float h = drawn->getContentSize().height * std::fabs(drawn->getScaleY() * piece->getScaleY());
            // Each sprite's box is centred on the animation's position, and the union grows to the
            // largest of them. Scales are taken without sign, so a mirrored sprite keeps a
            // positive size.
            box = box.unionWithRect(sg::SGRect(p.x - w / 2.0f, p.y - h / 2.0f, w, h));
        }
    }
    const float w = box.size.width * std::fabs(getScaleX());
    const float h = box.size.height * std::fabs(getScaleY());
    const float turn = getRotation() * 0.017453292f;
    const float c = std::fabs(std::cos(turn));
    const float s = std::fabs(std::sin(turn));
    // Size of the upright box around the turned one: 100 by 20 turned by 90 degrees becomes 20 by
    // 100.
    const float across = w * c + h * s;
    const float up = w * s + h * c;
    // Centred on (0, 0), relative to the asset, so the result can be kept while it moves;
    // boundsInWorldLayer adds the position.
    return sg::SGRect(-0.5f * across, -0.5f * up, across, up);
}

sg::SGRect KXPObjectAsset::boundsInWorldLayer(const sg::SGRect& bounds)
{
    sg::SGPoint position = getPosition();
    sg::SGNode* parent = getParent();
    // The position is converted when the parent is neither missing nor the world layer itself. The
    // size passes unchanged, so a parent's scale does not affect it.
    if (parent && m_worldLayer && parent != m_worldLayer) {
        position = m_worldLayer->convertToNodeSpace(parent->convertToWorldSpace(position));
    }
    return sg::SGRect(bounds.origin.x + position.x, bounds.origin.y + position.y, bounds.size.width,
                      bounds.size.height);
}

bool KXPObjectAsset::isCollisionEnabled()
{
    return true;
}

bool KXPObjectAsset::hasActivePowerup() const
{
    return false;
}

// --- display overlays ---

void KXPObjectAsset::pushDisplayState(int priority, KXPAnimationObject* node,
                                      const std::shared_ptr<KXModelPolygon>& shape)
{
    // An overlay may bring a picture, a collision shape or both, but not neither.
    if (!node && !shape) {
        return;
    }
    if (node && node->getParent() != this) {
        // Held across the move, since leaving the old parent may drop the last reference. Removal
        // without cleanup leaves the node's running actions in place.
        node->retain();
        node->removeFromParentAndCleanup(false);
        addChild(node);
        node->release();
    }
    // The current overlay is remembered by serial, because list positions shift when an entry is
    // erased. 0 stands for no current overlay.
    const std::uint64_t serial = m_nextDisplaySerial++;
    m_displayStates.push_back(DisplayState{priority, node, shape, serial});
    const std::size_t added = m_displayStates.size() - 1;

    auto current = std::find_if(m_displayStates.begin(), m_displayStates.end(),
                                [this](const DisplayState& state) { return state.serial == m_currentDisplay; });
    if (m_currentDisplay == 0 || current == m_displayStates.end()) {
        makeDisplayStateCurrent(added);
    } else if (current->priority < priority) {
        if (node) {
            node->setVisible(false);
        }
    } else {
        if (current->node) {
            current->node->setVisible(false);
        }
        makeDisplayStateCurrent(added);
    }
    // Applies the asset's own visibility once more so that it reaches the node that is now
    // current.
    setVisible(isVisible());
}

void KXPObjectAsset::popDisplayState(int priority, KXPAnimationObject* node,
                                     const std::shared_ptr<KXModelPolygon>& shape)
{
    if (!node && !shape) {
        return;
    }
    auto entry = std::find_if(m_displayStates.begin(), m_displayStates.end(), [&](const DisplayState& state) {
        // All three values must equal those given to pushDisplayState; otherwise nothing is
        // removed. Of identical entries the oldest goes first.
        return state.priority == priority && state.node == node && state.shape == shape;
    });
    if (entry == m_displayStates.end()) {
        return;
    }
    // The node may have been moved to another parent since the push and is then left there.
    if (node && node->getParent() == this) {
        removeChild(node, false);
    }
    const bool wasCurrent = entry->serial == m_currentDisplay;
    m_displayStates.erase(entry);
    // Taking away an overlay that was not current leaves the shown node and the fixture untouched.
    if (wasCurrent) {
        m_currentDisplay = 0;
        if (m_displayStates.empty()) {
            // With the last overlay gone the body gets the model's own shape back, including its
            // density, friction and filter.
            if (m_body) {
                b2FixtureDef definition = createModelFixtureDef();
                if (definition.shape) {
                    replaceFirstFixture(definition);
                }
                releaseFixtureDef(definition);
            }
        } else {
            // Priorities 0 to 4: a health overlay left below another one is found too.
            for (int p = KXPDisplayPriorityHealth; p <= KXPDisplayPriorityMove; ++p) {
                std::size_t found = m_displayStates.size();
                for (std::size_t i = 0; i < m_displayStates.size(); ++i) {
                    if (m_displayStates[i].priority == p) {
                        // No break, so among equal priorities the newest is kept: for remaining
                        // priorities 3, 1, 1 the search ends at p = 1 with index 2.
                        found = i;
                    }
                }
                if (found < m_displayStates.size()) {
                    makeDisplayStateCurrent(found);
                    break;
                }
            }
        }
    }
    setVisible(isVisible());
}

void KXPObjectAsset::makeDisplayStateCurrent(std::size_t index)
{
    DisplayState& state = m_displayStates[index];
    m_currentDisplay = state.serial;
    // A restart begins the overlay's animation afresh each time it becomes current; a rotation
    // mapper's node is left as it stands.
    if (state.priority != KXPDisplayPriorityRotationMapper && state.node) {
        state.node->restart();
    }
    // An overlay without a shape leaves the present fixture on the body.
    if (m_body && state.shape) {
        applyDisplayFixture(state.shape);
    }
}

void KXPObjectAsset::applyDisplayFixture(const std::shared_ptr<KXModelPolygon>& shape)
{
    b2FixtureDef definition = createFixtureDef(shape);
    if (!definition.shape) {
        return;
    }
    // Beyond the character filter, the definition stays as the polygon made it; friction and
    // restitution from the settings are added in createModelFixtureDef alone.
    if (getType() & KXPObjectTypeCharacter) {
        applyCharacterFilter(definition);
    }
    replaceFirstFixture(definition);
    releaseFixtureDef(definition);
}

int KXPObjectAsset::currentDisplayPriority() const
{
    for (const DisplayState& state : m_displayStates) {
        if (state.serial == m_currentDisplay) {
            return state.priority;
        }
    }
    // 0 is a real priority, so -1 tells that no overlay is current.
    return -1;
}

KXPAnimationObject* KXPObjectAsset::currentDisplayNode() const
{
    for (const DisplayState& state : m_displayStates) {
        if (state.serial == m_currentDisplay) {
            return state.node;
        }
    }
    return nullptr;
}

std::shared_ptr<KXModelPolygon> KXPObjectAsset::currentDisplayShape() const
{
    for (const DisplayState& state : m_displayStates) {
        if (state.serial == m_currentDisplay) {
            return state.shape;
        }
    }
    return nullptr;
}

void KXPObjectAsset::attachObject(KXPAnimationObject* node)
{
    // Attaching the same node twice does nothing, so its animation is not restarted and one detach
    // is enough.
    if (!node || m_attachedNodes.count(node) != 0) {
        return;
    }
    node->retain();
    node->removeFromParentAndCleanup(false);
    addChild(node);
    node->release();
    node->restart();
    node->setVisible(true);
    m_attachedNodes.insert(node);
}

void KXPObjectAsset::detachObject(KXPAnimationObject* node)
{
    auto it = m_attachedNodes.find(node);
    // The node is used only after it was found in the set, so a null or an already detached
    // pointer ends here without being dereferenced.
    if (it == m_attachedNodes.end()) {
        return;
    }
    if (node->getParent() == this) {
        removeChild(node, false);
    }
    m_attachedNodes.erase(it);
}

// --- frame ---

void KXPObjectAsset::update(float dt)
{
    // First, so that the components and children updated next already see the body with its new
    // fixture.
    applyPendingFixture();
    KXPObject::update(dt);
    updateSound(dt);
    if (!m_body) {
        // A requested death is applied without a body too (a bodiless asset with a health
        // component must still die).
        applyRequestedDeath();
        return;
    }
    // The distance is signed along the gameplay direction: with the base limit of 1000 an asset
    // 900 ahead wakes, one 1500 ahead waits, and one behind, being negative, wakes too.
    if (!m_awake && gameplayDistance() < wakeUpDistance()) {
        wakeUp();
    }
    // Asleep is a separate flag from awake. With the base sleep distance of 0, a distance-based
    // sleeper stops as soon as it has travelled at all.
    if (!m_asleep && m_sleepKind == kDistanceBasedSleep && m_travelled > sleepDistance()) {
        m_asleep = true;
    }
    const bool isStatic = m_body->GetType() == b2_staticBody;
    if (m_asleep && !isStatic) {
        // Stopped here because a sleeping asset skips the branch that sets its velocity, and the
        // body would otherwise keep its last one.
        m_body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        m_body->SetAngularVelocity(0.0f);
    }

    if (m_attachedToParent) {
        if (m_worldLayer) {
            // Goes from the node to the world and back into the world layer, so the movement,
            // rotation and scale of all the parents count.
            const sg::SGAffineTransform t =
                sg::affineTransformConcat(nodeToWorldTransform(), m_worldLayer->worldToNodeTransform());
            const b2Vec2 position(t.tx * kMetresPerPoint, t.ty * kMetresPerPoint);
            // Reads the angle out of the combined matrix: a = 0 and b = -1 give about -1.57
            // radians.
            const float angle = -std::atan2(-t.b, t.a);
            // Box2D does not allow a body to be placed while the world is stepping, so the body
            // then stays where it is until the next update.
            if (finite(position.x) && finite(position.y) && finite(angle) &&
                !KXPPhysicsGuard::isLocked(m_body->GetWorld())) {
                m_body->SetTransform(position, angle);
            }
        }
    } else if (m_linearMovement && m_awake && !m_asleep && m_active) {
        const float radians = getRotation() * -kDegreesToRadians;
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        // The move vector is in the asset's own frame and turns with it: (2, 0) at rotation 90 has
        // c = 0 and s = -1 and becomes (0, -2).
        const sg::SGPoint v(m_moveVector.x * c - m_moveVector.y * s, m_moveVector.x * s + m_moveVector.y * c);
        // Distance in points: a vector of length 2 means 64 points a second, so a frame of 0.5
        // seconds adds 32. The factor must match the one in the velocity below.
        m_travelled += length(v) * dt * 32.0f;
        if (!isStatic) {
            m_body->SetLinearVelocity(b2Vec2(v.x * kMetresPerPoint * 32.0f, v.y * kMetresPerPoint * 32.0f));
            m_body->SetAngularVelocity(m_rotationSpeed * 0.03125f);
        }
        placeNodeAtBody();
    } else if (m_linearMovement) {
        // Here the velocity is not set by the move vector, so the distance comes from the body's
        // actual speed, turned from metres into points.
        m_travelled += m_body->GetLinearVelocity().Length() / kMetresPerPoint * dt;
        placeNodeAtBody();
    } else {
        placeNodeAtBody();
    }

    if (!isStatic && m_settings) {
        // In the driven branch the velocity was set afresh in this frame, so there the scale does
        // not build up from frame to frame.
        m_body->SetLinearVelocity(m_settings->velocityScale() * m_body->GetLinearVelocity());
    }

    // Last, so that the dying state starts with the node already at its final place for this
    // frame.
    applyRequestedDeath();
}

void KXPObjectAsset::applyRequestedDeath()
{
    if (m_killRequested) {
        // Cleared before setState, so a request made while the state changes is kept for the next
        // update.
        m_killRequested = false;
        setState(KXPObjectStateDying);
    }
}

void KXPObjectAsset::setVisible(bool visible)
{
    sg::SGNode::setVisible(visible);
    // Only the current overlay's node follows the asset; the others stay as the push or pop left
    // them.
    KXPAnimationObject* node = currentDisplayNode();
    if (node && node->isVisible() != visible) {
        node->setVisible(visible);
    }
}

void KXPObjectAsset::setState(int state)
{
    // Components hear of the state before the sound stops and before the listeners run.
    KXPObject::setState(state);
    // Any state but idle silences the asset, and updateSound starts the sound again in the idle
    // state alone.
    if (state != KXPObjectStateIdle && m_sound) {
        m_sound->stop();
    }
    if (state == KXPObjectStateRemoved) {
        // A copy: a listener may add or remove listeners while it runs.
        const std::vector<Listener> listeners = m_listeners;
        for (const Listener& listener : listeners) {
            if (listener.kind == KXPAssetListenerOnRemoved && listener.callback) {
                listener.callback(this, nullptr);
            }
        }
        // Emptied so that the second removal, made by the destructor, does not report to the same
        // listeners again.
        m_listeners.clear();
    }
    if (state == KXPObjectStateDying) {
        for (unsigned int i = 0; i < getChildrenCount(); ++i) {
            auto* child = static_cast<sg::SGNode*>(m_children->objectAtIndex(i));
            if (!child) {
                break;
            }
            if (auto* object = dynamic_cast<KXPObject*>(child)) {
                // A child asset passes the state on to its own children in the same way, so the
                // whole tree below starts dying at once.
                object->setState(KXPObjectStateDying);
            }
        }
    }
}

bool KXPObjectAsset::isInView()
{
    sg::SGNode* decider = nullptr;
    for (unsigned int i = 0; i < getChildrenCount(); ++i) {
        auto* child = static_cast<sg::SGNode*>(m_children->objectAtIndex(i));
        if (child->getTag() >= 1) {
            decider = child;
        }
    }
    // Unlike the base rule, a hidden tagged child does not hide the asset; the camera rectangle
    // then decides.
    if (decider && decider->isVisible()) {
        return true;
    }
    return boundingBoxInView();
}

// --- models ---

std::shared_ptr<KXModelAsset> KXPObjectAsset::assetModel() const
{
    auto objectAsset = std::dynamic_pointer_cast<KXModelObjectAsset>(m_model);
    return objectAsset ? objectAsset->asset() : nullptr;
}

void KXPObjectAsset::setTriggered(bool triggered)
{
    // Catches a press that ends before it is read: true sets the unread mark, and a false while
    // that mark still stands leaves a pending tap. If the mark was cleared in between, no tap is
    // added. This must come before the two assignments below, which overwrite the values it tests.
    m_tapPending = m_tapPending || (!triggered && m_triggered && m_triggerUnread);
    m_triggerUnread = triggered;
    m_triggered = triggered;
    if (m_restartTimerOnTrigger) {
        m_spawnTimer = 0.0f;
    }
}

// --- listeners ---

void KXPObjectAsset::addListener(int kind, const void* target, ListenerCallback callback)
{
    m_listeners.push_back(Listener{kind, target, std::move(callback)});
}

void KXPObjectAsset::removeListener(const void* target)
{
    // One call removes one listener, the oldest of that target; a target that was added twice
    // needs two calls.
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                           [target](const Listener& listener) { return listener.target == target; });
    if (it != m_listeners.end()) {
        m_listeners.erase(it);
    }
}

void KXPObjectAsset::callListeners(int kind, KXPObjectAsset* other)
{
    // A copy: a listener may add or remove listeners of this asset while it runs.
    const std::vector<Listener> listeners = m_listeners;
    // Because of the copy, a listener removed during the round is still called in it, so its
    // target must outlive the round.
    for (const Listener& listener : listeners) {
        if (listener.kind == kind && listener.callback) {
            listener.callback(this, other);
        }
    }
}

// --- damage ---

void KXPObjectAsset::applyDamage(KXPObjectAsset* attacker, KXPObjectAsset* victim)
{
    if (!attacker || !victim) {
        return;
    }
    // Objects still spawning neither deal nor take damage, and a dying attacker no longer hurts
    // anyone.
    if (attacker->isSpawning() || victim->isSpawning() || attacker->getState() == KXPObjectStateDying) {
        return;
    }
    std::shared_ptr<KXModelAsset> asset = attacker->assetModel();
    if (!attacker->m_model || !asset) {
        return;
    }
    int amount = 0;
    float delay = 0.0f;
    std::shared_ptr<KXModelComponentDamage> damage;
    for (const KXModel::Pointer& child : asset->children()) {
        // The type must match exactly, and the first damage component found decides alone.
        if (child && child->typeId() == KXModelComponentDamage::staticType()) {
            damage = std::static_pointer_cast<KXModelComponentDamage>(child);
            break;
        }
    }
    if (damage) {
        amount = damage->damage();
        delay = damage->damageDelay();
    } else if (asset->isKindOf(KXModelAssetCharacter::staticType())) {
        // Without a damage component a character harms nothing unless a powerup is active; other
        // assets deal 1, with no delay.
        amount = attacker->hasActivePowerup() ? 99 : 0;
    } else {
        amount = 1;
    }
    if (amount < 1) {
        return;
    }
    const int victimType = victim->getType();
    // An active powerup shields a character from any amount of damage.
    if ((victimType & KXPObjectTypeCharacter) && victim->hasActivePowerup()) {
        return;
    }
    const bool victimUnit = (victimType & KXPObjectTypeUnit) != 0;
    const bool victimCharacter = (victimType & KXPObjectTypeCharacter) != 0;
    bool hit = false;
    // The two middle kinds oppose each other: an enemy-destroying attacker hits units of kind
    // kDestroyCollision, and an attacker of that kind hits characters and enemy-destroying units.
    // Two units of the same middle kind leave each other alone.
    switch (attacker->m_destroyKind) {
    case kDestroyAllCollision:
        hit = victimUnit || victimCharacter;
        break;
    case kDestroyEnemyCollision:
        hit = victimUnit && victim->m_destroyKind == kDestroyCollision;
        break;
    case kDestroyCollision:
        hit = victimCharacter || (victimUnit && victim->m_destroyKind == kDestroyEnemyCollision);
        break;
    default:
        break;
    }
    if (!hit) {
        return;
    }
    // The health component decides what the amount does to the victim. A victim without one dies
    // from a single hit, at the end of its own update instead of inside this call.
    if (KXComponentHealth* health = victim->findHealth()) {
        if (hooks().healthDamage) {
            hooks().healthDamage(health, amount, delay);
        } else {
            health->damage(amount, delay);
        }
    } else {
        victim->requestDeath();
    }
}

// --- sound and distances ---

void KXPObjectAsset::updateSound(float dt)
{
    if (!m_sound || !m_worldLayer) {
        return;
    }
    const sg::SGSize window = sg::SGDirector::sharedDirector()->getWinSize();
    const float range = window.width * 0.5f + 300.0f;
    const float d = std::fabs(screenCentreDistance());
    // Falls evenly from the screen centre outwards: a window 480 wide gives a range of 540, so a
    // distance of 270 plays at 0.5 and one of 540 is silent.
    float volume = d > range ? 0.0f : 1.0f - d / range;
    const bool living = hooks().activeCharacter ? hooks().activeCharacter() : true;
    if (!living) {
        // With no living character the sound fades from its present volume whatever the distance;
        // full volume takes one second to reach 0.
        volume = std::max(m_sound->getVolume() - dt, 0.0f);
    }
    if (volume == 0.0f) {
        if (m_sound->state() != KXSound::kStopped) {
            m_sound->stop();
        }
    } else if (volume > 0.0f && m_sound->state() != KXSound::kPlaying && m_state == KXPObjectStateIdle) {
        m_sound->play(true, false);
    }
    // Checked after the start above, so a sound that has just begun gets its volume in the same
    // frame.
    if (m_sound->state() == KXSound::kPlaying) {
        m_sound->setVolume(volume);
    }
}

void KXPObjectAsset::setSound(KXSound* sound)
{
    // Without this test, setting the same sound again would delete it and keep a dangling pointer.
    // The asset owns what it is given, and null just drops the old sound.
    if (sound == m_sound) {
        return;
    }
    delete m_sound;
    m_sound = sound;
}

float KXPObjectAsset::distanceAlong(const sg::SGPoint& origin, const sg::SGPoint& direction, const sg::SGPoint& point)
{
    float dx = direction.x;
    float dy = direction.y;
    float norm = std::sqrt(dx * dx + dy * dy);
    // Written as a negated comparison so that NaN is caught as well as 0; such a direction, or an
    // infinite one, is replaced by the x axis.
    if (!(norm > 0.0f) || !std::isfinite(norm)) {
        dx = 1.0f;
        dy = 0.0f;
        norm = 1.0f;
    }
    // Dividing by the length frees the caller from normalising: origin (100, 0), direction (0, 2)
    // and point (130, 50) give 100 / 2 = 50. Points behind the origin come out negative.
    return ((point.x - origin.x) * dx + (point.y - origin.y) * dy) / norm;
}

float KXPObjectAsset::gameplayDistance()
{
    const sg::SGPoint origin = hooks().trackedPoint ? hooks().trackedPoint() : sg::SGPoint(0.0f, 0.0f);
    const sg::SGPoint direction = m_settings ? m_settings->gameplayDirection() : sg::SGPoint(1.0f, 0.0f);
    return distanceAlong(origin, direction, worldLayerPosition());
}

float KXPObjectAsset::screenCentreDistance()
{
    if (!m_worldLayer) {
        return 0.0f;
    }
    const sg::SGSize window = sg::SGDirector::sharedDirector()->getWinSize();
    const sg::SGPoint layer = m_worldLayer->getPosition();
    // The middle of the screen in the layer's coordinates: a window 480 wide and layer x -500 give
    // 740.
    const sg::SGPoint centre(window.width * 0.5f - layer.x, window.height * 0.5f - layer.y);
    const sg::SGPoint direction = m_settings ? m_settings->gameplayDirection() : sg::SGPoint(1.0f, 0.0f);
    return distanceAlong(centre, direction, getPosition());
}

sg::SGPoint KXPObjectAsset::worldLayerPosition()
{
    sg::SGPoint position = getPosition();
    if (m_worldLayer && m_parent != m_worldLayer) {
        // The position itself goes through the asset's own node-to-world transform (kept as the
        // game data expects it).
        const sg::SGPoint world = sg::pointApplyAffineTransform(position, nodeToWorldTransform());
        position = sg::pointApplyAffineTransform(world, m_worldLayer->worldToNodeTransform());
    }
    return position;
}

// --- fixtures and body ---

b2FixtureDef KXPObjectAsset::createFixtureDef(const std::shared_ptr<KXModelPolygon>& shape) const
{
    b2FixtureDef definition;
    // A null shape is the sign of failure that callers test for. On success the shape belongs to
    // the caller, who must pass the definition to releaseFixtureDef.
    definition.shape = nullptr;
    if (!shape) {
        return definition;
    }
    definition = shape->createFixtureDef(getScaleX(), getScaleY());
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    return definition;
}

b2FixtureDef KXPObjectAsset::createModelFixtureDef() const
{
    b2FixtureDef definition = createFixtureDef(m_model ? m_model->collisionShape() : nullptr);
    if (!definition.shape) {
        return definition;
    }
    definition.density = 0.1f;
    definition.friction = m_settings ? m_settings->friction() : 0.0f;
    definition.restitution = m_settings ? m_settings->restitution() : 0.0f;
    // Characters get their fixed filter and are solid; for other assets the collision kind decides
    // whether they are sensors.
    if (getType() & KXPObjectTypeCharacter) {
        applyCharacterFilter(definition);
    } else {
        definition.isSensor = m_collisionKind == kNoCollision;
    }
    return definition;
}

void KXPObjectAsset::releaseFixtureDef(b2FixtureDef& definition)
{
    delete definition.shape;
    // Set to null so that releasing the same definition twice does no harm.
    definition.shape = nullptr;
}

void KXPObjectAsset::applyCharacterFilter(b2FixtureDef& definition)
{
    definition.isSensor = false;
    // Category 2 with mask 1 meets only fixtures of category 1, the Box2D default. The shared
    // negative group also keeps characters from colliding with one another.
    definition.filter.categoryBits = 2;
    definition.filter.maskBits = 1;
    definition.filter.groupIndex = -1;
}

bool KXPObjectAsset::replaceFirstFixture(const b2FixtureDef& definition)
{
    // The definition and its shape stay the caller's in every case. False means no fixture was
    // made now, which includes a swap kept for later.
    if (!m_body || !definition.shape) {
        return false;
    }
    if (KXPPhysicsGuard::isLocked(m_body->GetWorld())) {
        // Inside a step (an overlay pushed from a contact): kept for the next update.
        if (m_pendingFixture) {
            delete m_pendingFixture->shape;
        }
        m_pendingFixture = std::make_unique<b2FixtureDef>(definition);
        // A copy is needed because the caller frees its own shape as soon as this returns.
        m_pendingFixture->shape = copyShape(definition.shape);
        if (!m_pendingFixture->shape) {
            m_pendingFixture.reset();
        }
        return false;
    }
    if (m_pendingFixture) {
        // A newer swap replaces the kept one.
        delete m_pendingFixture->shape;
        m_pendingFixture.reset();
    }
    // Box2D puts a new fixture at the head of the list, so the next swap finds the one made here.
    if (b2Fixture* first = m_body->GetFixtureList()) {
        KXPPhysicsGuard::destroyFixture(first);
    }
    const bool made = KXPPhysicsGuard::createFixture(m_body, definition) != nullptr;
    // An overlay shape has density 0: this Box2D would leave a dynamic body massless and frozen, so it
    // gets a mass of 1 without rotational inertia, as older Box2D versions gave it.
    if (m_body->GetType() == b2_dynamicBody && m_body->GetMass() <= 0.0f) {
        b2MassData mass;
        mass.mass = 1.0f;
        mass.center.SetZero();
        mass.I = 0.0f;
        m_body->SetMassData(&mass);
    }
    return made;
}

void KXPObjectAsset::applyPendingFixture()
{
    if (!m_pendingFixture) {
        return;
    }
    // While the world is locked the swap keeps waiting; without a body there is nothing to swap
    // and it is dropped.
    if (!m_body || KXPPhysicsGuard::isLocked(m_body->GetWorld())) {
        if (!m_body) {
            delete m_pendingFixture->shape;
            m_pendingFixture.reset();
        }
        return;
    }
    // Taken out of the member first: replaceFirstFixture frees a kept definition's shape, which
    // would be the very shape it is about to use.
    std::unique_ptr<b2FixtureDef> pending = std::move(m_pendingFixture);
    replaceFirstFixture(*pending);
    delete pending->shape;
}

void KXPObjectAsset::destroyPhysicsBody()
{
    b2Body* body = m_body;
    if (!body) {
        return;
    }
    // The asset forgets the body before it is destroyed, so code called during the destruction
    // finds none.
    setBody(nullptr);
    // Zeroed first: the end-contact reports of the destruction then reach no object.
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        fixture->GetUserData().pointer = 0;
    }
    body->GetUserData().pointer = 0;
    KXPPhysicsGuard::destroyBody(body);
}

void KXPObjectAsset::placeBodyAtNode()
{
    // Does nothing during a physics step, so a caller that moves the node from a contact leaves
    // the body at its old place.
    if (!m_body || KXPPhysicsGuard::isLocked(m_body->GetWorld())) {
        return;
    }
    const sg::SGAffineTransform transform = nodeToParentTransform();
    const b2Vec2 position(transform.tx * kMetresPerPoint, transform.ty * kMetresPerPoint);
    const float angle = getRotation() * -kDegreesToRadians;
    if (finite(position.x) && finite(position.y) && finite(angle)) {
        m_body->SetTransform(position, angle);
    }
}

void KXPObjectAsset::placeNodeAtBody()
{
    if (!m_body) {
        return;
    }
    const b2Vec2& position = m_body->GetPosition();
    // The reverse of placeBodyAtNode: metres go back to points, and the angle changes sign again.
    setPosition(sg::SGPoint(position.x / kMetresPerPoint, position.y / kMetresPerPoint));
    setRotation(m_body->GetAngle() * -kRadiansToDegrees);
}

void KXPObjectAsset::makeBodyFloatingSensor()
{
    if (!m_body) {
        return;
    }
    // Needs an unlocked world, as Box2D refuses a type change during a step. The body can then
    // move and report contacts without pushing anything or falling.
    m_body->SetType(b2_dynamicBody);
    if (b2Fixture* fixture = m_body->GetFixtureList()) {
        fixture->SetSensor(true);
    }
    m_body->SetGravityScale(0.0f);
}

// --- hooks ---

void KXPObjectAsset::registerAssetClass(KXTypeId modelClass, AssetMaker maker)
{
    // Registering a type again replaces its maker. An empty maker counts in hasAssetClass, yet
    // makeRegistered treats it as missing.
    hooks().makers[modelClass] = std::move(maker);
}

bool KXPObjectAsset::hasAssetClass(KXTypeId modelClass)
{
    return hooks().makers.count(modelClass) != 0;
}

KXPObjectAsset* KXPObjectAsset::makeWithRegisteredMaker(const std::shared_ptr<KXBaseModelObject>& model)
{
    // Goes straight to the maker and passes by the rules of createAsset for instances, units,
    // characters and powerups.
    return model ? makeRegistered(model->typeId(), model) : nullptr;
}

const std::function<bool()>& KXPObjectAsset::activeCharacterTest()
{
    return hooks().activeCharacter;
}

const std::function<sg::SGPoint()>& KXPObjectAsset::trackedPointSource()
{
    return hooks().trackedPoint;
}

const std::function<void(KXPObjectAsset*)>& KXPObjectAsset::characterCreatedHook()
{
    return hooks().characterCreated;
}

bool KXPObjectAsset::controllerHooksInstalled()
{
    // Covers three of the hooks; the component factory, the damage hook and the makers are not
    // part of the answer.
    return hooks().activeCharacter && hooks().trackedPoint && hooks().characterCreated;
}

void KXPObjectAsset::setComponentFactory(ComponentFactory factory)
{
    hooks().componentFactory = std::move(factory);
}

void KXPObjectAsset::setHealthDamageHook(HealthDamage hook)
{
    hooks().healthDamage = std::move(hook);
}

void KXPObjectAsset::setActiveCharacterTest(std::function<bool()> test)
{
    hooks().activeCharacter = std::move(test);
}

void KXPObjectAsset::setTrackedPointSource(std::function<sg::SGPoint()> source)
{
    hooks().trackedPoint = std::move(source);
}

void KXPObjectAsset::setCharacterCreatedHook(std::function<void(KXPObjectAsset*)> hook)
{
    hooks().characterCreated = std::move(hook);
}

namespace {
unsigned g_hooksGeneration = 0;
}

void KXPObjectAsset::resetHooks()
{
    // Drops the makers along with the hooks, so createAsset returns null for every type until
    // makers are registered again.
    hooks() = Hooks();
    // Whoever remembers the number from its own registration can tell by a difference that the
    // registration is gone.
    ++g_hooksGeneration;
}

unsigned KXPObjectAsset::hooksGeneration()
{
    return g_hooksGeneration;
}
