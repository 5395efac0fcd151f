#pragma once

#include <cstdint>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObject.h"

class KXAttributeBool;
class KXAttributeStringList;

// Attributes of a group layer of placed objects, whose members are its children. Counts its placed
// characters (children of exactly KXModelObjectAssetCharacter); a copy counts from 0.
class KXBaseModelObjectGroup : public KXModelObject {
public:
    explicit KXBaseModelObjectGroup(const std::string& name);
    // The object copy with the attributes re-bound and no characters counted.
    KXBaseModelObjectGroup(const KXBaseModelObjectGroup& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    bool autoDepthSorting() const;
    const std::string& sortDirection() const;
    const std::string& sortOrder() const;
    std::int64_t characterCount() const { return m_characterCount; }

protected:
    KXAttributeBool* m_autoDepthSorting = nullptr;
    KXAttributeStringList* m_sortDirection = nullptr;
    KXAttributeStringList* m_sortOrder = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectGroup>& attributeTable();

    std::int64_t m_characterCount = 0;
};
