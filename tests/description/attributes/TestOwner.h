/*
 * Test support for the attribute layer: an in-memory attribute owner plus a fixed key dictionary.
 * Constructing an owner enters it in a static registry and installs a lookup that reads that
 * registry on each call, so ids resolve for as long as the owner lives. Change notifications go
 * both to the owner's own list and to a static list shared by all owners, which shows the order
 * across several models.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "description/attributes/KXAttributeOwner.h"
#include "description/attributes/KXBaseAttribute.h"
#include "description/attributes/KXMessagePackKeys.h"

// A minimal model for attribute tests: owns its attributes, records every notification and answers
// the owner lookup by id.
class TestOwner : public KXAttributeOwner {
public:
    explicit TestOwner(std::uint32_t id = 1)
        : m_id(id)
    {
        // Ids must differ between live owners, because a second owner with the same id replaces
        // the first entry.
        registry()[id] = this;
        KXAttributeOwner::setLookup([](std::uint32_t key) -> KXAttributeOwner* {
            auto it = registry().find(key);
            return it == registry().end() ? nullptr : it->second;
        });
    }
    ~TestOwner()
    {
        registry().erase(m_id);
        std::vector<KXBaseAttribute*> detached;
        // Emptying the member first means a removeAttribute call made during the deletes finds
        // nothing and returns, leaving the loop's vector untouched.
        detached.swap(m_attributes);
        for (KXBaseAttribute* attribute : detached) {
            delete attribute;
        }
    }
    TestOwner(const TestOwner&) = delete;
    TestOwner& operator=(const TestOwner&) = delete;

    void addAttribute(KXBaseAttribute* attribute, int index) override
    {
        if (std::find(m_attributes.begin(), m_attributes.end(), attribute) != m_attributes.end()) {
            return;
        }
        // A negative index wraps to a huge position and so appends: -1 becomes 4294967295, which
        // is past the end of any realistic list.
        const auto position = static_cast<std::size_t>(static_cast<unsigned int>(index));
        if (position < m_attributes.size()) {
            m_attributes.insert(m_attributes.begin() + static_cast<std::ptrdiff_t>(position), attribute);
        } else {
            m_attributes.push_back(attribute);
        }
        attribute->setModel(this);
    }
    void removeAttribute(KXBaseAttribute* attribute) override
    {
        auto it = std::find(m_attributes.begin(), m_attributes.end(), attribute);
        if (it == m_attributes.end()) {
            return;
        }
        m_attributes.erase(it);
        // The attribute is detached but not deleted, so ownership passes to the caller.
        attribute->setModel(nullptr);
    }
    void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind) override
    {
        changes.emplace_back(attribute, kind);
        notified().push_back(attribute);
    }
    std::uint32_t attributeOwnerId() const override { return m_id; }
    const std::vector<KXBaseAttribute*>& attributeList() const override { return m_attributes; }

    int count(KXAttributeChangeKind kind) const
    {
        return static_cast<int>(std::count_if(changes.begin(), changes.end(),
                                              [kind](const auto& c) { return c.second == kind; }));
    }

    std::vector<std::pair<KXBaseAttribute*, KXAttributeChangeKind>> changes;
    // Every notified attribute of every owner, in order.
    static std::vector<KXBaseAttribute*>& notified()
    {
        static std::vector<KXBaseAttribute*> attributes;
        return attributes;
    }

    static std::map<std::uint32_t, TestOwner*>& registry()
    {
        static std::map<std::uint32_t, TestOwner*> owners;
        return owners;
    }

private:
    std::uint32_t m_id;
    std::vector<KXBaseAttribute*> m_attributes;
};

// Installs a dictionary holding every key name the attribute layer writes, numbered in this order.
inline void installTestKeys()
{
    static const char* const names[] = {
        "id", "Class Name", "value", "User ID", "variableValue", "isEmpty", "animations", "state", "animation",
        "points", "preset", "isXEmpty", "isYEmpty", "animationsX", "animationsY", "enum", "pos", "color",
        "gradients", "connectedModelId", "attributeName", "children", "Speed", "Name", "Offset", "Title",
    };
    KXKeyTable table;
    // Numbering starts at 0, so "id" gets 0, "Class Name" 1 and "Title" 25; inserting a name
    // shifts all those after it.
    std::int32_t id = 0;
    for (const char* name : names) {
        table[name] = id++;
    }
    KXMessagePackKeys::setKeys(table);
}
