#pragma once

#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXTypedChildList.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/store/KXModel.h"

class KXAttributeFloat;

// Attributes of an atlas: one packed texture sheet whose image and property list are named after the
// model's id. Keeps its sprite children (exactly KXModelSprite) in its sprite list.
class KXBaseModelAtlas : public KXModel {
public:
    explicit KXBaseModelAtlas(const std::string& name);
    // The root copy with the members re-bound; the list starts empty and fills as the children are
    // copied.
    KXBaseModelAtlas(const KXBaseModelAtlas& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    // data path + "/atlases/atlas_ID<id>.png" and ".plist"; the files need not exist.
    virtual std::string imagePath() const;
    virtual std::string plistPath() const;

    const std::vector<std::shared_ptr<KXModelSprite>>& sprites() const { return m_sprites.items(); }

    // "width", "height" (2048 when re-bound empty) and "padding" (4).
    float width() const;
    float height() const;
    float padding() const;

protected:
    static const KXAttributeTable<KXBaseModelAtlas>& attributeTable();

    KXAttributeFloat* m_width = nullptr;
    KXAttributeFloat* m_height = nullptr;
    KXAttributeFloat* m_padding = nullptr;

private:
    KXTypedChildList<KXModelSprite, false> m_sprites;
};
