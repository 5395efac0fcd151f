#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXBaseAttributeModel.h"

class KXModelAnimation;
class KXModelSpriteContainer;

// A reference to an animation model, with the loop flag of the referenced animation and, when the
// animation was built from a sprite container, that container. A copy refers to a deep clone of the
// animation, registered in the store when the animation is. Answers as "KXAttribute".
class KXBaseAttributeAnimation : public KXBaseAttributeModel<KXModelAnimation> {
public:
    // No animation, no container, loop true.
    KXBaseAttributeAnimation(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    // The reference copy and the loop flag; the container is not copied.
    KXBaseAttributeAnimation(const std::string& name, KXAttributeOwner* owner, const KXBaseAttributeAnimation& source);
    ~KXBaseAttributeAnimation() override;

    // The template's reading, then the loop flag of the animation found.
    void unpackConnections(const KXMessagePackMap& map) override;
    void initConnectionWithDictionary(sg::SGDictionary* dictionary) override;

    // The container the animation was built from; empty when none.
    virtual std::shared_ptr<KXModelSpriteContainer> spriteContainer() const;
    // Rebuilds the animation around one image of the container: empties the referenced animation
    // (or creates and registers a new one, looping as this attribute, 3 s long), then, for a
    // container, adds a registered image object showing it and sets the duration to its frame
    // count / 30 s. Always notifies.
    void setSpriteContainer(const std::shared_ptr<KXModelSpriteContainer>& container);

    bool loop() const { return m_loop; }

protected:
    std::shared_ptr<KXModelSpriteContainer> m_spriteContainer;
    bool m_loop = true;
};
