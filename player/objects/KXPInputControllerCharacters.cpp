/*
 * Keeps the list of controlled characters, passes moves, actions, pushes and placements on to
 * them, and answers where the group is, how far it reaches and whose health counts. Runtime
 * objects enter through static hooks that look up the current controller when they run, so no
 * object holds a controller pointer. Direction changes, actions and pushes skip dying characters,
 * while placing, killing and the bounds take them in. Joining, leaving and reset also maintain the
 * no-character-yet flag, the remembered health and the last tracked point, which supply the
 * answers once the list is empty.
 */
#include <algorithm>
#include <limits>

#include <box2d/box2d.h>

#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGArray.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPInputController.h"

// The character side of the controller: every walk visits the array by index and reads its count
// again after each character, so a character removed during the walk shortens it.

namespace {

// Matches the dying state alone; a character in the removed state passes as not dying, which is
// why trackedPoint tests for both.
bool isDying(const KXPObjectAssetCharacter* character)
{
    return character->getState() == KXPObjectStateDying;
}

// The cast is unchecked: it relies on addCharacter being the place where the array is filled, and
// on the index being below the current count.
KXPObjectAssetCharacter* characterAt(sg::SGArray* array, unsigned int index)
{
    return static_cast<KXPObjectAssetCharacter*>(array->objectAtIndex(index));
}

// The first child of exact class KXModelComponentHealth of the character's asset; empty without one.
std::shared_ptr<KXModelComponentHealth> healthOf(const KXPObjectAssetCharacter* character)
{
    const auto model = character->characterModel();
    const auto asset = model ? model->assetCharacter() : nullptr;
    if (!asset) {
        return nullptr;
    }
    for (const auto& child : asset->children()) {
        // Equal type ids justify the unchecked cast below; null children are passed over.
        if (child && child->typeId() == KXModelComponentHealth::staticType()) {
            return std::static_pointer_cast<KXModelComponentHealth>(child);
        }
    }
    return nullptr;
}

} // namespace

void KXPInputController::installObjectHooks()
{
    KXPObjectAsset::setActiveCharacterTest(&currentHasActiveCharacter);
    KXPObjectAsset::setTrackedPointSource(&currentTrackedPoint);
    KXPObjectAsset::setCharacterCreatedHook(&addCreatedCharacter);
    // The present hooks are read, two members replaced and the whole set written back, so the
    // other character hooks keep what was installed before.
    KXPObjectAssetCharacter::Hooks hooks = KXPObjectAssetCharacter::hooks();
    hooks.removed = &removeGoneCharacter;
    hooks.releaseShoot = &releaseCurrentShoot;
    KXPObjectAssetCharacter::setHooks(hooks);
}

bool KXPInputController::currentHasActiveCharacter()
{
    KXPInputController* controller = current();
    return controller ? controller->hasActiveCharacter() : true;
}

sg::SGPoint KXPInputController::currentTrackedPoint()
{
    KXPInputController* controller = current();
    return controller ? controller->trackedPoint() : sg::SGPoint(0.0f, 0.0f);
}

void KXPInputController::addCreatedCharacter(KXPObjectAsset* asset)
{
    // The hook receives assets of different kinds; those that are not characters fail the cast and
    // are ignored.
    if (auto* character = dynamic_cast<KXPObjectAssetCharacter*>(asset)) {
        shared()->addCharacter(character);
    }
}

void KXPInputController::removeGoneCharacter(KXPObjectAssetCharacter* character)
{
    // Uses current() rather than shared(), so a character that leaves after a purge does not bring
    // a new controller into being.
    if (KXPInputController* controller = current()) {
        controller->removeCharacter(character);
    }
}

void KXPInputController::releaseCurrentShoot()
{
    if (KXPInputController* controller = current()) {
        controller->endAction(KXPInputActionShoot);
    }
}

// The returned vector retains nothing, so its pointers are good only while the array or another
// owner keeps the characters alive. Later joins and departures do not show in it.
std::vector<KXPObjectAssetCharacter*> KXPInputController::characterList() const
{
    std::vector<KXPObjectAssetCharacter*> list;
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        list.push_back(characterAt(m_characters, i));
    }
    return list;
}

void KXPInputController::addCharacter(KXPObjectAssetCharacter* character)
{
    if (!character) {
        return;
    }
    m_noCharacterYet = false;
    m_characters->addObject(character);
    // The direction comes from the codes held now, so a character that joins while a move is held
    // starts with that direction instead of waiting for the next press.
    const sg::SGPoint direction = moveDirection();
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        KXPObjectAssetCharacter* each = characterAt(m_characters, i);
        if (!isDying(each)) {
            each->setMoveDirection(direction);
        }
    }
}

void KXPInputController::removeCharacter(KXPObjectAssetCharacter* character)
{
    if (character && m_characters->containsObject(character)) {
        // The health has to be read before the removal, which gives up the array's hold on the
        // character. With A and B in the list, B leaving records nothing. If A leaves first, A's
        // health is recorded, but characterHealth answers with B's; when B then leaves from the
        // front, B's replaces it.
        if (m_characters->indexOfObject(character) == 0) {
            m_formerHealth = healthOf(character);
        }
        m_characters->removeObject(character);
    }
}

bool KXPInputController::hasActiveCharacter() const
{
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        if (!isDying(characterAt(m_characters, i))) {
            return true;
        }
    }
    // Reached when the list is empty or all in it are dying. Before the first character this gives
    // true, so a game still being set up does not look lost; afterwards it gives false.
    return m_noCharacterYet;
}

void KXPInputController::moveCharacters(const sg::SGPoint& direction)
{
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        KXPObjectAssetCharacter* character = characterAt(m_characters, i);
        if (!isDying(character)) {
            character->setMoveDirection(direction);
        }
    }
}

void KXPInputController::applyMoveDirection()
{
    moveCharacters(moveDirection());
}

void KXPInputController::applyMoveInput(float dx, float dy)
{
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        characterAt(m_characters, i)->move(dx, dy);
    }
}

void KXPInputController::killCharacters()
{
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        KXPObjectAssetCharacter* character = characterAt(m_characters, i);
        character->clearActivePowerups();
        character->setState(KXPObjectStateDying);
    }
}

void KXPInputController::applyCharacterAction(int code, bool pressed)
{
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        KXPObjectAssetCharacter* character = characterAt(m_characters, i);
        // Tested at press and at release alike, so a character that begins to die while a code is
        // held gets no release call from here.
        if (isDying(character)) {
            continue;
        }
        switch (code) {
        case KXPInputActionJump:
            pressed ? character->jump() : character->releaseJump();
            break;
        case KXPInputActionRotateLeft:
            pressed ? character->startLeanLeft() : character->stopLeanLeft();
            break;
        case KXPInputActionRotateRight:
            pressed ? character->startLeanRight() : character->stopLeanRight();
            break;
        case KXPInputActionShoot:
            character->shoot(pressed);
            break;
        // Other codes have no direct call on a character here; moves, for instance, reach it
        // through applyMoveDirection.
        default:
            break;
        }
    }
}

void KXPInputController::pushCharacters(const sg::SGPoint& offset)
{
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        KXPObjectAssetCharacter* character = characterAt(m_characters, i);
        if (isDying(character)) {
            continue;
        }
        // In direct movement the target is shifted and the body is left where it stands.
        if (character->isDirectMovement()) {
            const sg::SGPoint target = character->moveTarget();
            character->setMoveTarget(sg::SGPoint(target.x + offset.x, target.y + offset.y));
            continue;
        }
        const sg::SGPoint position = character->getPosition();
        const sg::SGPoint moved(position.x + offset.x, position.y + offset.y);
        // An offset that leaves both coordinates unchanged makes no body call. From (10, 5), an
        // offset of (3, 0) sets (13, 5), while (0, 0) sets nothing.
        if (moved.x != position.x || moved.y != position.y) {
            character->setBodyPosition(moved);
        }
    }
}

void KXPInputController::placeCharacters(const sg::SGPoint& point)
{
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        KXPObjectAssetCharacter* character = characterAt(m_characters, i);
        // The body first: the target is held within reach of the body where it stands.
        character->setBodyPosition(point);
        character->setMoveTarget(point);
        character->update(0.0f);
    }
}

sg::SGPoint KXPInputController::trackedPoint()
{
    float x = 0.0f;
    float y = 0.0f;
    int counted = 0;
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        KXPObjectAssetCharacter* character = characterAt(m_characters, i);
        const int state = character->getState();
        // With living characters at (100, 40) and (300, 80) the result is (200, 60). Once the
        // second is dying it becomes (100, 40), and it stays there when the first dies too,
        // because the stored point is then left untouched.
        if (state == KXPObjectStateDying || state == KXPObjectStateRemoved) {
            continue;
        }
        const sg::SGPoint point = character->isDirectMovement() ? character->moveTarget() : character->getPosition();
        x += point.x;
        y += point.y;
        ++counted;
    }
    if (counted > 0) {
        m_lastTrackedPoint = sg::SGPoint(x / static_cast<float>(counted), y / static_cast<float>(counted));
    }
    return m_lastTrackedPoint;
}

sg::SGPoint KXPInputController::initialTrackedPoint() const
{
    return initialTrackedPoint(KXModelController::shared()->getModels<KXModelLevelSection>());
}

sg::SGPoint KXPInputController::initialTrackedPoint(const std::vector<std::shared_ptr<KXModelLevelSection>>& sections)
{
    float x = 0.0f;
    float y = 0.0f;
    int counted = 0;
    for (const auto& section : sections) {
        if (!section || !section->initSection()) {
            continue;
        }
        // The average is taken per character, not per section, so a section with two characters
        // weighs twice as much as one with a single character.
        for (const auto& character : section->children<KXModelObjectAssetCharacter>()) {
            const sg::SGPoint position = character->position(0, 0.0f);
            x += position.x;
            y += position.y;
            ++counted;
        }
    }
    if (counted == 0) {
        return sg::SGPoint(0.0f, 0.0f);
    }
    return sg::SGPoint(x / static_cast<float>(counted), y / static_cast<float>(counted));
}

sg::SGRect KXPInputController::charactersBounds() const
{
    // Without this exit the extreme starting values below would end up in the rectangle.
    if (m_characters->count() == 0) {
        return sg::SGRect();
    }
    float lowerX = std::numeric_limits<float>::max();
    float lowerY = std::numeric_limits<float>::max();
    // lowest() is the most negative float; min() would be the smallest positive one and would give
    // a wrong upper corner for boxes at negative coordinates.
    float upperX = std::numeric_limits<float>::lowest();
    float upperY = std::numeric_limits<float>::lowest();
    for (unsigned int i = 0; i < m_characters->count(); ++i) {
        // Lower corner in origin, upper corner in size, in metres.
        const sg::SGRect box = characterAt(m_characters, i)->getBodyAABB();
        lowerX = std::min(lowerX, box.origin.x);
        lowerY = std::min(lowerY, box.origin.y);
        upperX = std::max(upperX, box.size.width);
        upperY = std::max(upperY, box.size.height);
    }
    // Points per metre. A box from (1, 2) to (3, 5) metres becomes origin (20, 40) and size (40,
    // 60).
    constexpr float points = 20.0f;
    return sg::SGRect(lowerX * points, lowerY * points, (upperX - lowerX) * points, (upperY - lowerY) * points);
}

std::shared_ptr<KXModelComponentHealth> KXPInputController::characterHealth() const
{
    // Only the front character is asked: if it has no health component the answer is empty, even
    // when a later character has one or a former one is remembered.
    return m_characters->count() == 0 ? m_formerHealth.lock() : healthOf(characterAt(m_characters, 0));
}

int KXPInputController::characterZOrder() const
{
    return m_characters->count() == 0 ? 0 : characterAt(m_characters, 0)->getZOrder();
}

void KXPInputController::reset()
{
    // The held actions end, with their release, while the characters they moved are still here.
    endHeldActions();
    // Read before the array lets go of the characters. If the list is already empty, the health
    // recorded by removeCharacter is kept.
    if (m_characters->count() != 0) {
        m_formerHealth = healthOf(characterAt(m_characters, 0));
    }
    m_characters->removeAllObjects();
    // From here hasActiveCharacter answers true again until the next character joins.
    m_noCharacterYet = true;
    m_lastTrackedPoint = sg::SGPoint(0.0f, 0.0f);
    clearControlActions();
}

void KXPInputController::triggerActionObject(KXPObjectAsset* object, bool triggered)
{
    if (object) {
        object->setTriggered(triggered);
    }
}

// A null object gives a null body, so the result must be tested before use.
b2Body* KXPInputController::objectBody(KXPObjectAsset* object)
{
    return object ? object->getBody() : nullptr;
}
