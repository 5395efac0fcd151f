#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/components/KXModelComponent.h"
#include "engine/math/SGPoint.h"

class KXAttributeAnimation;
class KXAttributeBool;
class KXAttributeFloat;
class KXAttributePoint;
class KXAttributeShape;
class KXAttributeSound;
class KXAttributeStringList;
class KXModelAnimation;
class KXModelPolygon;
class KXModelSound;

// Attributes of the ghost jump: the object's image rises and falls above its unmoving body. A new
// model makes its own empty "Collision Shape" polygon (the next id, not registered); loading
// connections that name another outline, or none, unregisters the polygon it had.
class KXBaseModelComponentIsoJump : public KXModelComponent {
public:
    explicit KXBaseModelComponentIsoJump(const std::string& name);
    // The attributes' copies (the shape a deep clone of the source's); no default polygon of its own.
    KXBaseModelComponentIsoJump(const KXBaseModelComponentIsoJump& source);

    void unpackConnections(const KXMessagePackMap& map) override;
    void initConnectionWithDictionary(sg::SGDictionary* dictionary) override;

    // The sprite container that "Animation" shows; empty when unset.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override;

    // Each getter answers the attribute's default when a copy left its member empty.
    const sg::SGPoint& jumpVelocity() const;
    const sg::SGPoint& jumpGravity() const;
    float jumpSpeed() const;
    float jumpDuration() const;
    float jumpTimeout() const;
    float jumpCount() const;
    bool continuousJump() const;
    bool activateOnRelease() const;
    // The trigger text: kind, control name and option joined by "-".
    const std::string& event() const;
    bool synchronizeAnimation() const;
    std::shared_ptr<KXModelPolygon> collisionShape() const;
    std::shared_ptr<KXModelAnimation> animation() const;
    std::shared_ptr<KXModelAnimation> groundAnimation() const;
    std::shared_ptr<KXModelSound> jumpSound() const;
    std::shared_ptr<KXModelSound> doubleJumpSound() const;

protected:
    KXAttributePoint* m_jumpVelocity = nullptr;
    KXAttributePoint* m_jumpGravity = nullptr;
    KXAttributeFloat* m_jumpSpeed = nullptr;
    KXAttributeFloat* m_jumpDuration = nullptr;
    KXAttributeFloat* m_jumpTimeout = nullptr;
    KXAttributeFloat* m_jumpCount = nullptr;
    KXAttributeBool* m_continuousJump = nullptr;
    KXAttributeBool* m_activateOnRelease = nullptr;
    KXAttributeStringList* m_event = nullptr;
    KXAttributeBool* m_synchronizeAnimation = nullptr;
    KXAttributeShape* m_collisionShape = nullptr;
    KXAttributeAnimation* m_animation = nullptr;
    KXAttributeAnimation* m_groundAnimation = nullptr;
    KXAttributeSound* m_jumpSound = nullptr;
    KXAttributeSound* m_doubleJumpSound = nullptr;

private:
    static const KXAttributeTable<KXBaseModelComponentIsoJump>& attributeTable();
};
