#pragma once

#include <memory>
#include <string>
#include <vector>

#include "description/models/KXTypedChildList.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/store/KXModel.h"

// Attributes of an atlas: keeps its sprite children (exactly KXModelSprite) in its sprite list.
class KXBaseModelAtlas : public KXModel {
public:
    explicit KXBaseModelAtlas(const std::string& name);
    // The root copy; the list starts empty and fills as the children are copied.
    KXBaseModelAtlas(const KXBaseModelAtlas& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    const std::vector<std::shared_ptr<KXModelSprite>>& sprites() const { return m_sprites.items(); }

private:
    KXTypedChildList<KXModelSprite, false> m_sprites;
};
