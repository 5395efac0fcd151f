/*
 * Maps time to a frame of an ordered sprite list and builds an animated node from the same list.
 * Children arrive through the three child hooks, which keep the typed list in step with the base
 * class; time lookups and getSprite then read that list together with the animation speed. Both
 * use a base rate of 30 frames per second, so a change to the rate in one place must be matched in
 * the other.
 */
#include "description/models/resources/KXBaseModelSpriteContainer.h"

#include <cmath>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/store/PlayerLog.h"
#include "engine/actions/SGRepeat.h"
#include "engine/actions/SGRepeatForever.h"
#include "engine/sprites/SGAnimate.h"
#include "engine/sprites/SGAnimation.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteFrame.h"

const KXAttributeTable<KXBaseModelSpriteContainer>& KXBaseModelSpriteContainer::attributeTable()
{
    using C = KXBaseModelSpriteContainer;
    static const KXAttributeTable<C> table = {
        kxAttribute(&C::m_animationSpeed, "Animation Speed").value(1.0f),
        kxAttribute(&C::m_duration, "Duration"),
        kxAttribute(&C::m_excludedFromAtlas, "Excluded From Atlas"),
    };
    return table;
}

KXBaseModelSpriteContainer::KXBaseModelSpriteContainer(const std::string& name)
    : KXModel(name)
{
    attributeTable().create(*this);
}

KXBaseModelSpriteContainer::KXBaseModelSpriteContainer(const KXBaseModelSpriteContainer& source)
    : KXModel(source)
    , m_offset(source.m_offset)
{
    attributeTable().rebind(*this);
}

void KXBaseModelSpriteContainer::childAdded(const Pointer& child)
{
    KXModel::childAdded(child);
    // Every child is passed on and the typed list does the filtering, so children of other kinds
    // stay in the base class's list alone.
    m_sprites.childAdded(child);
}

void KXBaseModelSpriteContainer::childRemoved(const Pointer& child)
{
    KXModel::childRemoved(child);
    m_sprites.childRemoved(child);
}

void KXBaseModelSpriteContainer::allChildrenRemoved()
{
    KXModel::allChildrenRemoved();
    m_sprites.clear();
}

float KXBaseModelSpriteContainer::animationSpeed() const
{
    return kxValueOr(m_animationSpeed, 1.0f);
}

float KXBaseModelSpriteContainer::duration() const
{
    return kxValueOr(m_duration, 0.0f);
}

bool KXBaseModelSpriteContainer::excludedFromAtlas() const
{
    return m_excludedFromAtlas != nullptr && m_excludedFromAtlas->value();
}

void KXBaseModelSpriteContainer::setExcludedFromAtlas(bool excluded)
{
    if (m_excludedFromAtlas != nullptr) {
        m_excludedFromAtlas->setValue(excluded, false);
    }
}

std::size_t KXBaseModelSpriteContainer::frameIndexAt(float time) const
{
    const std::size_t count = sprites().size();
    const float speed = animationSpeed();
    // Written as a negated comparison so that a NaN speed is caught too. The zero count must be
    // handled here because it would be the divisor below.
    if (count == 0 || !(speed > 0.0f)) {
        return 0;
    }
    const float product = (speed * time) * 30.0f;
    if (!std::isfinite(product)) {
        return 0;
    }
    // At speed 1 and time 0.5 the product is 15, and with 4 sprites 15 % 4 gives frame 3. The
    // saturating cast keeps a huge product defined before the modulo.
    return static_cast<std::size_t>(kxSaturatingCast<std::uint64_t>(product) % count);
}

sg::SGSize KXBaseModelSpriteContainer::sourceSizeAt(float time) const
{
    // The copy shares ownership of the sprites for the whole call. frameIndexAt counts the live
    // list, which has the same size as long as nothing changes it in between.
    const std::vector<std::shared_ptr<KXModelSprite>> list = sprites();
    if (list.empty()) {
        return sg::SGSize();
    }
    return list[frameIndexAt(time)]->sourceSize();
}

sg::SGSize KXBaseModelSpriteContainer::sizeAt(float time) const
{
    const std::vector<std::shared_ptr<KXModelSprite>> list = sprites();
    if (list.empty()) {
        return sg::SGSize();
    }
    return list[frameIndexAt(time)]->size();
}

sg::SGSprite* KXBaseModelSpriteContainer::getSprite(bool loop, float speedFactor) const
{
    const std::vector<std::shared_ptr<KXModelSprite>> list = sprites();
    if (list.empty()) {
        playerLog("KXBaseModelSpriteContainer::getSprite - no sprites are contained");
        return nullptr;
    }
    sg::SGSprite* node = list.front()->createSprite();
    if (node == nullptr) {
        playerLog("KXBaseModelSpriteContainer::getSprite - a sprite model does not contain a sprite");
        return nullptr;
    }
    // Retained before any later return, so every non-null result carries the same one reference
    // for the caller to release.
    node->retain();
    if (list.size() == 1) {
        return node;
    }
    std::vector<sg::SGSpriteFrame*> frames;
    frames.reserve(list.size());
    for (const std::shared_ptr<KXModelSprite>& sprite : list) {
        if (sg::SGSpriteFrame* frame = sprite->spriteFrame()) {
            frames.push_back(frame);
        }
    }
    const float speed = animationSpeed();
    // Frames are counted after the missing ones were dropped: three sprites with one cached frame
    // give a still picture.
    if (frames.size() < 2 || !(speedFactor > 0.0f) || !(speed > 0.0f)) {
        return node;
    }
    // With speedFactor 2 and speed 1 the delay is 1/60 s, about 0.0167. The divisions are done in
    // double, and the result is checked after narrowing because it may become zero or infinite as
    // a float.
    const double delay = (1.0 / 30.0) / static_cast<double>(speedFactor) / static_cast<double>(speed);
    const float delayPerUnit = kxNarrowToFloat(delay);
    if (!std::isfinite(delayPerUnit) || !(delayPerUnit > 0.0f)) {
        return node;
    }
    sg::SGAnimation* animation = sg::SGAnimation::create();
    for (sg::SGSpriteFrame* frame : frames) {
        animation->addSpriteFrame(frame);
    }
    animation->setDelayPerUnit(delayPerUnit);
    sg::SGAnimate* animate = sg::SGAnimate::create(animation);
    sg::SGAction* action = nullptr;
    if (loop) {
        action = sg::SGRepeatForever::create(animate);
    } else {
        action = sg::SGRepeat::create(animate, 1);
    }
    action->setTag(kAnimationActionTag);
    node->runAction(action);
    return node;
}

sg::SGSpriteFrame* KXBaseModelSpriteContainer::getSpriteFrame(std::uint32_t index) const
{
    const std::vector<std::shared_ptr<KXModelSprite>> list = sprites();
    if (list.empty()) {
        playerLog("KXBaseModelSpriteContainer::getSpriteFrame - no sprites are contained");
        return nullptr;
    }
    // Indexes past the end wrap, so index 5 among 3 sprites gives the third one (5 % 3 = 2); the
    // empty test above also prevents a modulo by zero.
    return list[index % list.size()]->spriteFrame();
}

sg::SGTexture2D* KXBaseModelSpriteContainer::textureAt(std::uint32_t index) const
{
    const std::vector<std::shared_ptr<KXModelSprite>> list = sprites();
    if (index >= list.size()) {
        return nullptr;
    }
    return list[index]->texture();
}
