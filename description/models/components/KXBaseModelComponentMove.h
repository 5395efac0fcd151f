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

// Attributes of the advanced move: a timed change of the body's velocity started by a control, a
// contact or the start of the game. "Linear Velocity" and "Angular Velocity" may be empty and start
// empty, so a new move leaves the body's velocities alone. A new model makes its own empty
// "Collision Shape" polygon, dropped from the store when loading names another outline or none.
class KXBaseModelComponentMove : public KXModelComponent {
public:
    explicit KXBaseModelComponentMove(const std::string& name);
    KXBaseModelComponentMove(const KXBaseModelComponentMove& source);

    void unpackConnections(const KXMessagePackMap& map) override;
    void initConnectionWithDictionary(sg::SGDictionary* dictionary) override;

    // The sprite container that "Animation" shows; empty when unset.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override;

    // Each getter answers the attribute's default when a copy left its member empty.
    std::shared_ptr<KXModelPolygon> collisionShape() const;
    std::shared_ptr<KXModelAnimation> animation() const;
    std::shared_ptr<KXModelSound> sound() const;
    bool activateOnRelease() const;
    bool forcedSwitchButton() const;
    const sg::SGPoint& linearVelocity() const;
    float angularVelocity() const;
    const std::string& mathematicalOperation() const;
    const std::string& event() const;
    float timeout() const;
    // False only when the value may be empty and that axis (or the angular value) is marked empty;
    // false as well without the attribute.
    bool hasLinearVelocityX() const;
    bool hasLinearVelocityY() const;
    bool hasAngularVelocity() const;
    // "Affected asset" as a leading decimal integer: -1 any object, -2 characters, -3 units, else
    // an asset id; 0 when the text is no number.
    int affectedAssetId() const;

protected:
    KXAttributeShape* m_collisionShape = nullptr;
    KXAttributeAnimation* m_animation = nullptr;
    KXAttributeSound* m_sound = nullptr;
    KXAttributeBool* m_activateOnRelease = nullptr;
    KXAttributeBool* m_forcedSwitchButton = nullptr;
    KXAttributePoint* m_linearVelocity = nullptr;
    KXAttributeFloat* m_angularVelocity = nullptr;
    KXAttributeStringList* m_mathematicalOperation = nullptr;
    KXAttributeStringList* m_event = nullptr;
    KXAttributeStringList* m_affectedAsset = nullptr;
    KXAttributeFloat* m_timeout = nullptr;

private:
    static const KXAttributeTable<KXBaseModelComponentMove>& attributeTable();
};
