/*
 * Keeps an attribute's place in its owner's list and the two-sided links between outputs and
 * inputs. The constructors, setModel and the destructor keep m_owner and that list in step, while
 * connect and disconnectAll edit m_links on both ends. A link is saved as the partner's owner id
 * and name; reading it back looks the partner up and goes through connect. Changes reach the owner
 * through valueChanged unless the call is silent. Links are raw pointers, so a dying attribute has
 * to take itself out of its partner's list.
 */
#include "description/attributes/KXBaseAttribute.h"

#include <algorithm>

#include "description/attributes/KXMessagePackMap.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

KXBaseAttribute::KXBaseAttribute(const std::string& name, KXAttributeOwner* owner, int flags)
    : m_name(name)
    , m_flags(flags)
{
    // m_owner is set before addAttribute runs, so a setModel call from there with the same owner
    // would return at once. Only the base part exists at this point, so virtual calls on the
    // object reach this class's versions.
    if (owner != nullptr) {
        m_owner = owner;
        owner->addAttribute(this, -1);
    }
}

KXBaseAttribute::KXBaseAttribute(const std::string& name, KXAttributeOwner* owner, const KXBaseAttribute& source)
    : m_name(name)
    , m_flags(source.m_flags)
{
    if (owner != nullptr) {
        m_owner = owner;
        owner->addAttribute(this, -1);
    }
    if (source.m_connectionKind != KXAttributeConnectionNone) {
        disconnectAll(true);
        m_connectionKind = source.m_connectionKind;
    }
    // An output holds one input only, so linking a source input's outputs to the copy would take
    // them from the source. An input can hold many: if it lists A, copying A makes it list both A
    // and the copy.
    if (source.m_connectionKind == KXAttributeConnectionOutput) {
        const std::vector<KXBaseAttribute*> partners = source.m_links;
        for (KXBaseAttribute* partner : partners) {
            connect(partner, true);
        }
    }
}

KXBaseAttribute::~KXBaseAttribute()
{
    // Runs while m_owner is still set, so the owner hears of the lost link before the attribute
    // leaves its list. Derived parts are already gone, so this object's valueChanged is the base
    // version.
    disconnectAll(false);
    if (m_owner != nullptr) {
        m_owner->removeAttribute(this);
    }
}

void KXBaseAttribute::registerKeys()
{
    // Must stay the same test as in packConnections, so that the keys collected are the keys
    // written.
    if (m_connectionKind == KXAttributeConnectionOutput && !m_links.empty()) {
        KXMessagePackKeys::collectKey("connectedModelId");
        KXMessagePackKeys::collectKey("attributeName");
    }
}

void KXBaseAttribute::pack(KXMessagePackMap&)
{
}

void KXBaseAttribute::unpack(const KXMessagePackMap&)
{
}

void KXBaseAttribute::packConnections(KXMessagePackMap& map)
{
    if (m_connectionKind != KXAttributeConnectionOutput || m_links.empty()) {
        return;
    }
    const KXBaseAttribute* partner = m_links.front();
    // Id 0 marks a partner without owner; unpackConnections stops at 0, so such a link is not
    // restored.
    const std::uint32_t modelId = partner->m_owner != nullptr ? partner->m_owner->attributeOwnerId() : 0;
    map.put("connectedModelId", modelId);
    map.put("attributeName", partner->m_name);
}

void KXBaseAttribute::unpackConnections(const KXMessagePackMap& map)
{
    if (m_connectionKind != KXAttributeConnectionOutput) {
        return;
    }
    std::uint32_t modelId = 0;
    map.get("connectedModelId", modelId);
    if (modelId == 0) {
        return;
    }
    // The target model must already be known under its id, and its input must already have its
    // name and kind. Otherwise this returns without a retry and leaves the present links as they
    // are.
    KXAttributeOwner* model = KXAttributeOwner::lookup(modelId);
    if (model == nullptr) {
        return;
    }
    std::string attributeName;
    map.get("attributeName", attributeName);
    if (attributeName.empty()) {
        return;
    }
    const std::vector<KXBaseAttribute*> candidates = model->attributeList();
    for (KXBaseAttribute* candidate : candidates) {
        if (candidate->m_connectionKind == KXAttributeConnectionInput && candidate->m_name == attributeName) {
            connect(candidate, true);
            return;
        }
    }
}

const char* KXBaseAttribute::className() const
{
    return "KXBaseAttribute";
}

KXTypeId KXBaseAttribute::typeId() const
{
    return staticType();
}

KXBaseAttribute* KXBaseAttribute::clone(const std::string& name) const
{
    // Passes on only the flags: the copy has kind none and no links, unlike the clone taking both
    // name and owner.
    return new KXBaseAttribute(name, m_owner, m_flags);
}

KXBaseAttribute* KXBaseAttribute::clone(KXAttributeOwner* owner) const
{
    return new KXBaseAttribute(m_name, owner, m_flags);
}

KXBaseAttribute* KXBaseAttribute::clone(const std::string& name, KXAttributeOwner* owner) const
{
    return new KXBaseAttribute(name, owner, *this);
}

void KXBaseAttribute::initWithDictionary(sg::SGDictionary*)
{
}

// Follows the same steps as unpackConnections with the id read from text; a missing id text counts
// as 0 and leaves the links alone.
void KXBaseAttribute::initConnectionWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr || m_connectionKind != KXAttributeConnectionOutput) {
        return;
    }
    const sg::SGString* idText = dictionary->valueForKey("connectedModelId");
    const std::uint32_t modelId = idText != nullptr ? idText->uintValue() : 0;
    if (modelId == 0) {
        return;
    }
    KXAttributeOwner* model = KXAttributeOwner::lookup(modelId);
    if (model == nullptr) {
        return;
    }
    const sg::SGString* nameText = dictionary->valueForKey("attributeName");
    if (nameText == nullptr || nameText->length() == 0) {
        return;
    }
    const std::vector<KXBaseAttribute*> candidates = model->attributeList();
    for (KXBaseAttribute* candidate : candidates) {
        if (candidate->m_connectionKind == KXAttributeConnectionInput && candidate->m_name == nameText->getString()) {
            connect(candidate, true);
            return;
        }
    }
}

sg::SGDictionary* KXBaseAttribute::dictionary() const
{
    return sg::SGDictionary::create();
}

sg::SGDictionary* KXBaseAttribute::connectionDictionary() const
{
    sg::SGDictionary* result = sg::SGDictionary::create();
    if (m_connectionKind == KXAttributeConnectionOutput && !m_links.empty()) {
        const KXBaseAttribute* partner = m_links.front();
        const std::uint32_t modelId = partner->m_owner != nullptr ? partner->m_owner->attributeOwnerId() : 0;
        result->setObject(sg::SGString::createWithFormat("%d", static_cast<int>(modelId)), "connectedModelId");
        result->setObject(sg::SGString::createWithFormat("%s", partner->m_name.c_str()), "attributeName");
    }
    return result;
}

std::vector<KXAnimationCurve*> KXBaseAttribute::animationCurves(std::int32_t) const
{
    return {};
}

void KXBaseAttribute::setAnimationCurves(const std::vector<KXAnimationCurve*>&, std::int32_t)
{
}

void KXBaseAttribute::valueChanged(KXAttributeChangeKind kind)
{
    if (m_owner != nullptr) {
        m_owner->attributeChanged(this, kind);
    }
}

void KXBaseAttribute::setName(const std::string& name, bool silent)
{
    m_name = name;
    if (!silent) {
        valueChanged(KXAttributeChangeValue);
    }
}

void KXBaseAttribute::setModel(KXAttributeOwner* owner)
{
    // Setting the same owner again keeps the attribute's position in the list; a real move puts it
    // at the end of the new one.
    if (owner == m_owner) {
        return;
    }
    KXAttributeOwner* old = m_owner;
    // Cleared before the removal, so the attribute no longer names the old owner while
    // removeAttribute runs.
    m_owner = nullptr;
    if (old != nullptr) {
        old->removeAttribute(this);
    }
    m_owner = owner;
    if (owner != nullptr) {
        owner->addAttribute(this, -1);
    }
}

void KXBaseAttribute::setConnectionKind(KXAttributeConnectionKind kind, bool silent)
{
    if (kind == m_connectionKind) {
        return;
    }
    // Has to run under the old kind, because disconnectAll chooses its branch by kind and partners
    // check it before dropping their side. The kind change itself sends no notification, only the
    // lost links do.
    disconnectAll(silent);
    m_connectionKind = kind;
}

bool KXBaseAttribute::hasLink(const KXBaseAttribute* attribute) const
{
    return std::find(m_links.begin(), m_links.end(), attribute) != m_links.end();
}

void KXBaseAttribute::removeLink(KXBaseAttribute* attribute)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), attribute), m_links.end());
}

void KXBaseAttribute::connect(KXBaseAttribute* other, bool silent)
{
    // The equal-kind test also rejects connecting an attribute to itself.
    if (other == nullptr || m_connectionKind == KXAttributeConnectionNone
        || other->m_connectionKind == KXAttributeConnectionNone || other->m_connectionKind == m_connectionKind) {
        return;
    }
    if (m_connectionKind == KXAttributeConnectionOutput) {
        // Ends the mutual calls between the two ends as well as ignoring a repeated connect.
        if (!m_links.empty() && m_links.front() == other) {
            return;
        }
        if (!m_links.empty()) {
            KXBaseAttribute* former = m_links.front();
            // Emptied before the former input is told, so this output holds no link while that
            // notification runs.
            m_links.clear();
            if (former->m_connectionKind == KXAttributeConnectionInput && former->hasLink(this)) {
                former->removeLink(this);
                if (!silent) {
                    former->valueChanged(KXAttributeChangeLinks);
                }
            }
        }
        m_links.push_back(other);
    } else {
        if (hasLink(other)) {
            return;
        }
        m_links.push_back(other);
    }
    // The link is stored before this call, or the two ends would call each other forever. For
    // output A and input B, A stores B, B stores A, and B's call back to A returns at once. B then
    // notifies first and A second, once each.
    other->connect(this, silent);
    if (!silent) {
        valueChanged(KXAttributeChangeLinks);
    }
}

void KXBaseAttribute::disconnectAll(bool silent)
{
    if (m_connectionKind == KXAttributeConnectionNone || m_links.empty()) {
        return;
    }
    if (m_connectionKind == KXAttributeConnectionInput) {
        std::vector<KXBaseAttribute*> partners;
        // The list is emptied first, so each output finds no link back to this input and does not
        // notify on its behalf. With three outputs, each notifies once for itself and this input
        // once at the end, four notifications in all.
        partners.swap(m_links);
        for (KXBaseAttribute* partner : partners) {
            partner->disconnectAll(silent);
        }
        if (!silent) {
            valueChanged(KXAttributeChangeLinks);
        }
        return;
    }
    KXBaseAttribute* partner = m_links.front();
    m_links.clear();
    if (partner->m_connectionKind == KXAttributeConnectionInput && partner->hasLink(this)) {
        partner->removeLink(this);
        if (!silent) {
            partner->valueChanged(KXAttributeChangeLinks);
        }
    }
    if (!silent) {
        valueChanged(KXAttributeChangeLinks);
    }
}
