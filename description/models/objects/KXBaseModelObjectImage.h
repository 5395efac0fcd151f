#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObject.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeSprite;

// Attributes of an image object: a placed picture of an interface screen. The picture is the main
// animation, and a new "Name" of the image is also given to the picture's container.
class KXBaseModelObjectImage : public KXModelObject {
public:
    // "Image" (no container), "Autohide" 0, "Stick To Edge" true, after the object base's attributes.
    explicit KXBaseModelObjectImage(const std::string& name);
    // The object copy; the members re-bound by name and exact class.
    KXBaseModelObjectImage(const KXBaseModelObjectImage& source);

    // The model's own hook, then a change of "Name" renames the picture's container (notifying).
    void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind) override;
    // The container behind "Image"; empty when unset.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override;

    // Seconds after which the runtime node fades out once; 0 or less: never.
    float autohide() const;
    bool stickToEdge() const;
    // Sets "Image", notifying.
    void setImage(const std::shared_ptr<KXModelSpriteContainer>& container);
    // Stores the clamped flag and notifies only when it changes.
    void setStickToEdge(bool stick);

protected:
    KXAttributeSprite* m_image = nullptr;
    KXAttributeFloat* m_autohide = nullptr;
    KXAttributeBool* m_stickToEdge = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectImage>& attributeTable();
};
