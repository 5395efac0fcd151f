#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttribute.h"

class KXModelSpriteContainer;

// A reference to a sprite container (exactly that class), with an excluded-from-atlas flag that is
// passed on to the container. Only the connections map carries it ("value" = the container's id);
// reading keeps the current container when the id names none.
class KXAttributeSprite : public KXAttribute {
    KX_ATTRIBUTE_CLASS(KXAttributeSprite)

public:
    // No container, flag false.
    KXAttributeSprite(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    // The base copy, the same flag and the same container (set silently).
    KXAttributeSprite(const std::string& name, KXAttributeOwner* owner, const KXAttributeSprite& source);
    // Leaves the container's reference list, then releases it.
    ~KXAttributeSprite() override;

    void registerKeys() override;
    void pack(KXMessagePackMap& map) override;
    void unpack(const KXMessagePackMap& map) override;
    void packConnections(KXMessagePackMap& map) override;
    void unpackConnections(const KXMessagePackMap& map) override;
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    void initConnectionWithDictionary(sg::SGDictionary* dictionary) override;
    sg::SGDictionary* connectionDictionary() const override;

    const std::shared_ptr<KXModelSpriteContainer>& spriteContainer() const { return m_spriteContainer; }
    // Moves the reference to the container (also when it is the same one), passes the flag on to it
    // and, unless silent, notifies.
    void setSpriteContainer(const std::shared_ptr<KXModelSpriteContainer>& container, bool silent);

    bool excludedFromAtlas() const { return m_excludedFromAtlas; }
    // Stores the flag and passes it on to the container, when there is one.
    void setExcludedFromAtlas(bool excluded);

private:
    // The store's sprite container with that id (exact class), or empty.
    static std::shared_ptr<KXModelSpriteContainer> findContainer(std::uint32_t id);

    std::shared_ptr<KXModelSpriteContainer> m_spriteContainer;
    bool m_excludedFromAtlas = false;
};
