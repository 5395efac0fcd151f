/*
 * Joins models into a graph in which a parent holds its children by shared pointers and a child
 * holds its parents by weak ones. insertChild and removeChild change the parent's list and set,
 * have the child update its own links, then run the hooks and, unless silent, notifyListeners.
 * Loading takes two passes: unpack or initWithDictionary sets ids and attribute values, then
 * unpackConnections or initConnectionWithDictionary finds children by id in the KXModelController
 * store. The second pass needs the children registered under their final ids, since an id unknown
 * to the store is skipped.
 */
#include "description/store/KXModel.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXBaseAttribute.h"
#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/store/KXModelController.h"
#include "description/store/KXModelListener.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

namespace {

constexpr std::uint32_t kNoId = std::numeric_limits<std::uint32_t>::max();

template <class T>
bool contains(const std::vector<T>& list, const T& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

KXModel::KXModel(const std::string& name)
    : m_id(KXModelController::shared()->nextModelId())
{
    m_nameAttribute = new KXAttributeString("Name", this);
    m_nameAttribute->setValue(name, true);
}

KXModel::KXModel(const KXModel& source)
    : KXMessagePackInterface(source)
    , KXAttributeOwner(source)
    , m_id(KXModelController::shared()->nextModelId())
{
    // The loop runs over a copy of the source's list and drops what clone returns. A clone gets
    // into this model only through the owner passed to it, which is why the name attribute is
    // looked up afterwards.
    const std::vector<KXBaseAttribute*> attributes = source.m_attributes;
    for (KXBaseAttribute* attribute : attributes) {
        if (attribute != nullptr) {
            attribute->clone(static_cast<KXAttributeOwner*>(this));
        }
    }
    // The pointer must name this model's own clone, not the source's attribute. The type test is
    // for the exact class, so a "Name" attribute of another class leaves the pointer null, and
    // name() then gives an empty text.
    KXBaseAttribute* name = attribute("Name");
    m_nameAttribute = name != nullptr && name->typeId() == KXAttributeString::staticType()
                          ? static_cast<KXAttributeString*>(name)
                          : nullptr;
}

KXModel::~KXModel()
{
    // The self link is dead here, so a registered model (held by the store) never reaches this point
    // and there is nothing to remove from the store.
    std::vector<KXBaseAttribute*> attributes;
    // The list is emptied before anything is deleted, so a call to removeAttribute during a
    // deletion finds nothing and neither disturbs the loop nor calls setModel on a dying
    // attribute.
    attributes.swap(m_attributes);
    m_nameAttribute = nullptr;
    for (KXBaseAttribute* attribute : attributes) {
        delete attribute;
    }
    m_listeners.clear();
    List children;
    // Moved out first, so that code run by a child's destruction sees a model without children. A
    // child with another owner lives on, and its link to this model has already expired.
    children.swap(m_children);
    m_childSet.clear();
    children.clear();
    m_references.clear();
    m_referenceIndex.clear();
    m_referenceHoles = 0;
    m_parents.clear();
}

// Identity

const char* KXModel::className() const
{
    return "KXModel";
}

KXTypeId KXModel::typeId() const
{
    return staticType();
}

bool KXModel::isKindOf(KXTypeId type) const
{
    return type == KXModel::staticType();
}

void KXModel::setSelf(const Pointer& self)
{
    m_self = self;
}

// Needs a live self link, so setSelf has to run on a fresh copy before this; otherwise the store
// would be handed an empty pointer.
void KXModel::registerIfOriginalRegistered(const KXModel& source)
{
    KXModelController* store = KXModelController::shared();
    if (store->getModel(source.m_id)) {
        store->addModel(self(), -1);
    }
}

std::string KXModel::name() const
{
    return m_nameAttribute != nullptr ? m_nameAttribute->value() : std::string();
}

// Does nothing when the model has no name attribute, for example after removeAttribute took it
// out.
void KXModel::setName(const std::string& name)
{
    if (m_nameAttribute != nullptr) {
        m_nameAttribute->setValue(name, false);
    }
}

// The store hears of the id through noteModelId even when it equals the current one. For a real
// change the model carries the new id before changeModelId runs, so the store can read the new id
// from the model and gets the old one as an argument.
void KXModel::changeId(std::uint32_t id)
{
    KXModelController* store = KXModelController::shared();
    store->noteModelId(id);
    if (id == m_id) {
        return;
    }
    const std::uint32_t oldId = m_id;
    m_id = id;
    store->changeModelId(self(), oldId);
}

// Attributes

void KXModel::addAttribute(KXBaseAttribute* attribute, int index)
{
    // A repeated attribute is refused because the destructor deletes each list entry, and a second
    // entry would be deleted twice.
    if (attribute == nullptr || contains(m_attributes, attribute)) {
        return;
    }
    // A negative index turns into a huge unsigned one and so appends: -1 becomes 4294967295, which
    // is past the end of the list, while 0 inserts at the front.
    const auto position = static_cast<std::size_t>(static_cast<unsigned int>(index));
    if (position < m_attributes.size()) {
        m_attributes.insert(m_attributes.begin() + static_cast<std::ptrdiff_t>(position), attribute);
    } else {
        m_attributes.push_back(attribute);
    }
    attribute->setModel(this);
}

// Takes the attribute out of the list without deleting it, so the caller becomes responsible for
// it. The name pointer is cleared as well, since it would otherwise outlast the model's ownership
// of the attribute.
void KXModel::removeAttribute(KXBaseAttribute* attribute)
{
    auto it = std::find(m_attributes.begin(), m_attributes.end(), attribute);
    if (it == m_attributes.end()) {
        return;
    }
    m_attributes.erase(it);
    if (attribute == m_nameAttribute) {
        m_nameAttribute = nullptr;
    }
    attribute->setModel(nullptr);
}

int KXModel::indexOfAttribute(const KXBaseAttribute* attribute) const
{
    auto it = std::find(m_attributes.begin(), m_attributes.end(), attribute);
    return it == m_attributes.end() ? -1 : static_cast<int>(it - m_attributes.begin());
}

KXBaseAttribute* KXModel::attribute(const std::string& name) const
{
    for (KXBaseAttribute* attribute : m_attributes) {
        if (attribute != nullptr && attribute->name() == name) {
            return attribute;
        }
    }
    return nullptr;
}

// Children and parents

void KXModel::addChild(const Pointer& child, bool silent)
{
    insertChild(child, -1, silent);
}

void KXModel::insertChild(const Pointer& child, int index, bool silent)
{
    // The copy keeps the child alive through the hooks, and keeps the pointer valid even if the
    // argument refers to an element of a list that changes on the way. The ancestor test refuses
    // cycles: if model 1 holds model 2, inserting 1 into 2 finds 1 on the way up from 2 and
    // returns.
    const Pointer kept = child;
    if (!kept || kept->typeId() == KXModelGeneralSettings::staticType() || hasChild(kept) || isDescendantOf(*kept)) {
        return;
    }
    const auto position = static_cast<std::size_t>(static_cast<unsigned int>(index));
    if (position < m_children.size()) {
        m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(position), kept);
    } else {
        m_children.push_back(kept);
    }
    // List and set must both hold the child before addParent, which calls insertChild on this
    // model again. That inner call ends at hasChild; without the set entry it would insert the
    // child a second time.
    m_childSet.insert(kept.get());
    kept->addParent(this, silent);
    childAdded(kept);
    // Silent suppresses only this general notification; the childAdded hook above has run either
    // way, so typed child lists stay in step during silent loading.
    if (!silent) {
        notifyListeners();
    }
}

void KXModel::removeChild(const Pointer& child, bool silent)
{
    // The argument may refer to the very list element that is erased below, so a copy is kept. It
    // also keeps the child alive until childRemoved has run, even if this list held its last
    // owner.
    const Pointer kept = child;
    auto it = std::find(m_children.begin(), m_children.end(), kept);
    if (!kept || it == m_children.end()) {
        return;
    }
    // The child leaves the list and the set before removeParent, whose call back into removeChild
    // then finds nothing and returns. This is what ends the mutual recursion and makes the hook
    // run once.
    m_children.erase(it);
    m_childSet.erase(kept.get());
    kept->removeParent(this, silent);
    childRemoved(kept);
    if (!silent) {
        notifyListeners();
    }
}

void KXModel::removeAllChildren(bool silent)
{
    if (m_children.empty()) {
        return;
    }
    // With the list and set emptied first, each removeParent calls back into a removeChild that
    // finds nothing, so no childRemoved hook runs. The local list keeps the children alive until
    // the function returns.
    List detached;
    detached.swap(m_children);
    m_childSet.clear();
    for (const Pointer& child : detached) {
        child->removeParent(this, silent);
    }
    allChildrenRemoved();
    if (!silent) {
        notifyListeners();
    }
}

std::size_t KXModel::indexOfChild(const Pointer& child) const
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    return static_cast<std::size_t>(it - m_children.begin());
}

// Relies on the set holding exactly the pointers in m_children, so code that changes one must
// change the other. The raw pointers stay valid because the list owns the children.
bool KXModel::hasChild(const Pointer& child) const
{
    return child && m_childSet.count(child.get()) != 0;
}

KXModel::Pointer KXModel::parent() const
{
    for (const std::weak_ptr<KXModel>& link : m_parents) {
        if (Pointer parent = link.lock()) {
            return parent;
        }
    }
    return Pointer();
}

std::vector<KXModel::Pointer> KXModel::parents() const
{
    std::vector<Pointer> result;
    for (const std::weak_ptr<KXModel>& link : m_parents) {
        if (Pointer parent = link.lock()) {
            result.push_back(parent);
        }
    }
    return result;
}

bool KXModel::hasParent(const Pointer& model) const
{
    if (!model) {
        return false;
    }
    for (const std::weak_ptr<KXModel>& link : m_parents) {
        if (link.lock() == model) {
            return true;
        }
    }
    return false;
}

// Walks upwards from this model, depth first, through all live parents. The start itself is
// compared too, so a model counts as its own descendant and cannot be inserted into itself.
bool KXModel::isDescendantOf(const KXModel& model) const
{
    std::vector<const KXModel*> pending = {this};
    std::vector<const KXModel*> visited;
    while (!pending.empty()) {
        const KXModel* current = pending.back();
        pending.pop_back();
        if (current == &model) {
            return true;
        }
        // A shared child can reach the same ancestor by several paths; the visited list makes each
        // ancestor's parents be expanded once.
        if (contains(visited, current)) {
            continue;
        }
        visited.push_back(current);
        for (const std::weak_ptr<KXModel>& link : current->m_parents) {
            if (Pointer parent = link.lock()) {
                // The raw pointer stays valid after the lock ends, because a successful lock means
                // the parent has another owner and nothing in this loop releases one.
                pending.push_back(parent.get());
            }
        }
    }
    return false;
}

void KXModel::purgeParents()
{
    m_parents.erase(std::remove_if(m_parents.begin(), m_parents.end(),
                                   [](const std::weak_ptr<KXModel>& link) { return link.expired(); }),
                    m_parents.end());
}

void KXModel::addParent(KXModel* parent, bool silent)
{
    purgeParents();
    for (const std::weak_ptr<KXModel>& link : m_parents) {
        if (link.lock().get() == parent) {
            return;
        }
    }
    // Copies the parent's weak self link, so the parent needs setSelf before it takes children.
    // Without it the stored link is dead and the next purge drops it. The link is stored before
    // the call back into insertChild, so a repeated addParent would stop at the loop above.
    m_parents.push_back(parent->m_self);
    parent->insertChild(self(), -1, silent);
}

void KXModel::removeParent(KXModel* parent, bool silent)
{
    purgeParents();
    for (auto it = m_parents.begin(); it != m_parents.end(); ++it) {
        if (it->lock().get() == parent) {
            m_parents.erase(it);
            break;
        }
    }
    parent->removeChild(self(), silent);
}

// A shallow copy gives each child one more parent, while a deep copy inserts a clone and leaves
// the source's child untouched. The list is copied first because hooks and listeners run during
// the loop and may change the source.
void KXModel::copyChildren(const KXModel& source, bool deep, bool registerCopies, bool silent)
{
    const List children = source.m_children;
    for (const Pointer& child : children) {
        insertChild(deep ? child->clone(true, registerCopies) : child, -1, silent);
    }
}

void KXModel::childAdded(const Pointer& child)
{
    // Holding the own pointer keeps the model alive while listeners run. The listener list is
    // copied so that a listener may add or remove listeners; one removed during the pass is still
    // called, so it must live until the pass ends.
    const Pointer me = self();
    const std::vector<KXModelListener*> listeners = m_listeners;
    for (KXModelListener* listener : listeners) {
        listener->childAdded(me, child);
    }
}

void KXModel::childRemoved(const Pointer& child)
{
    const Pointer me = self();
    const std::vector<KXModelListener*> listeners = m_listeners;
    for (KXModelListener* listener : listeners) {
        listener->childRemoved(me, child);
    }
}

void KXModel::allChildrenRemoved()
{
    const Pointer me = self();
    const std::vector<KXModelListener*> listeners = m_listeners;
    for (KXModelListener* listener : listeners) {
        listener->allChildrenRemoved(me);
    }
}

// References and listeners

void KXModel::addReference(KXBaseAttribute* attribute)
{
    // The place recorded is the list's full size, holes included, because that is where push_back
    // puts the attribute. A repeat fails to enter the index and is not appended.
    if (attribute != nullptr && m_referenceIndex.emplace(attribute, m_references.size()).second) {
        m_references.push_back(attribute);
    }
}

void KXModel::removeReference(KXBaseAttribute* attribute)
{
    auto found = m_referenceIndex.find(attribute);
    if (found == m_referenceIndex.end()) {
        return;
    }
    // Clearing the slot instead of erasing it leaves the places of later references correct in the
    // index.
    m_references[found->second] = nullptr;
    m_referenceIndex.erase(found);
    ++m_referenceHoles;
    // Compacting once half the list is holes keeps a run of removals linear in all.
    if (m_referenceHoles * 2 > m_references.size()) {
        compactReferences();
    }
}

// Callers never meet a null hole, since holes are closed first. The result is the live list, so a
// loop that may add or remove references should run over a copy.
const std::vector<KXBaseAttribute*>& KXModel::references() const
{
    if (m_referenceHoles > 0) {
        compactReferences();
    }
    return m_references;
}

void KXModel::compactReferences() const
{
    // The write position never passes the read position, so the list can be compacted while it is
    // walked. With a hole at place 1 of three, the entry at place 2 moves to 1, its index entry
    // follows, and the size becomes 2.
    std::size_t kept = 0;
    for (KXBaseAttribute* attribute : m_references) {
        if (attribute != nullptr) {
            m_referenceIndex[attribute] = kept;
            m_references[kept++] = attribute;
        }
    }
    m_references.resize(kept);
    m_referenceHoles = 0;
}

void KXModel::addListener(KXModelListener* listener)
{
    if (listener != nullptr && !contains(m_listeners, listener)) {
        m_listeners.push_back(listener);
    }
}

void KXModel::removeListener(KXModelListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end()) {
        m_listeners.erase(it);
    }
}

void KXModel::notifyListeners()
{
    const Pointer me = self();
    const std::vector<KXModelListener*> listeners = m_listeners;
    for (KXModelListener* listener : listeners) {
        listener->modelChanged(me);
    }
    KXModelController::shared()->notifyModelChanged(me);
}

// Passes on the attribute alone and so, unlike notifyListeners, works without a self link.
void KXModel::attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind)
{
    const std::vector<KXModelListener*> listeners = m_listeners;
    for (KXModelListener* listener : listeners) {
        listener->attributeChanged(attribute, kind);
    }
    KXModelController::shared()->notifyAttributeChanged(attribute, kind);
}

// Serialisation

void KXModel::registerKeys()
{
    KXMessagePackKeys::collectKey("id");
    KXMessagePackKeys::collectKey("Class Name");
    if (!m_children.empty()) {
        KXMessagePackKeys::collectKey("children");
    }
    for (KXBaseAttribute* attribute : m_attributes) {
        attribute->registerKeys();
        KXMessagePackKeys::collectKey(attribute->name());
    }
}

void KXModel::pack(KXMessagePackMap& map)
{
    map.put("id", m_id);
    map.put("Class Name", className());
    for (KXBaseAttribute* attribute : m_attributes) {
        KXMessagePackMap values(map.zone());
        attribute->pack(values);
        // While keys are being collected an empty sub-map is written too, so each attribute's name
        // goes through put; otherwise empty ones are left out.
        if (!values.empty() || KXMessagePackKeys::isCollecting()) {
            map.put(attribute->name(), values);
        }
    }
}

void KXModel::unpack(const KXMessagePackMap& map)
{
    std::uint32_t id = kNoId;
    map.get("id", id);
    changeId(id);
    // A copy of the list keeps the loop valid if reading a value adds or removes attributes. It
    // does not keep alive an attribute deleted on the way.
    const std::vector<KXBaseAttribute*> attributes = m_attributes;
    for (KXBaseAttribute* attribute : attributes) {
        KXMessagePackMap values;
        if (map.get(attribute->name(), values)) {
            attribute->unpack(values);
        }
    }
}

void KXModel::packConnections(KXMessagePackMap& map)
{
    map.put("id", m_id);
    for (KXBaseAttribute* attribute : m_attributes) {
        KXMessagePackMap links(map.zone());
        attribute->packConnections(links);
        if (!links.empty() || KXMessagePackKeys::isCollecting()) {
            map.put(attribute->name(), links);
        }
    }
    if (!m_children.empty()) {
        std::vector<std::uint32_t> ids;
        ids.reserve(m_children.size());
        // Children are written as ids in list order, which lets the reader restore that order by
        // appending.
        for (const Pointer& child : m_children) {
            ids.push_back(child->m_id);
        }
        map.put("children", ids);
    }
}

void KXModel::unpackConnections(const KXMessagePackMap& map)
{
    const std::vector<KXBaseAttribute*> attributes = m_attributes;
    for (KXBaseAttribute* attribute : attributes) {
        KXMessagePackMap links;
        if (map.get(attribute->name(), links)) {
            attribute->unpackConnections(links);
        }
    }
    std::vector<std::uint32_t> ids;
    if (!map.get("children", ids)) {
        return;
    }
    KXModelController* store = KXModelController::shared();
    for (std::uint32_t id : ids) {
        // With ids 5, 9 and 12 where 9 is not registered, the children become 5 and 12, in that
        // order and without an error. An id that is already a child, or would close a cycle, is
        // refused by insertChild.
        if (Pointer child = store->getModel(id)) {
            insertChild(child, -1, true);
        }
    }
}

// Dictionary forms

sg::SGDictionary* KXModel::attributesDictionary() const
{
    sg::SGDictionary* dictionary = sg::SGDictionary::create();
    // Ids are written as unsigned text, so one above 2147483647 does not turn negative. The class
    // key here is "className", while pack uses "Class Name".
    dictionary->setObject(sg::SGString::createWithFormat("%u", m_id), "id");
    dictionary->setObject(sg::SGString::create(className()), "className");
    for (KXBaseAttribute* attribute : m_attributes) {
        sg::SGDictionary* values = attribute->dictionary();
        if (values != nullptr && values->count() > 0) {
            dictionary->setObject(values, attribute->name());
        }
    }
    return dictionary;
}

sg::SGDictionary* KXModel::connectionDictionary() const
{
    sg::SGDictionary* dictionary = sg::SGDictionary::create();
    dictionary->setObject(sg::SGString::createWithFormat("%u", m_id), "id");
    for (KXBaseAttribute* attribute : m_attributes) {
        sg::SGDictionary* links = attribute->connectionDictionary();
        if (links != nullptr && links->count() > 0) {
            dictionary->setObject(links, attribute->name());
        }
    }
    if (!m_children.empty()) {
        sg::SGArray* ids = sg::SGArray::create();
        for (const Pointer& child : m_children) {
            ids->addObject(sg::SGString::createWithFormat("%u", child->m_id));
        }
        dictionary->setObject(ids, "children");
    }
    return dictionary;
}

void KXModel::initWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr) {
        return;
    }
    const sg::SGString* idText = dictionary->valueForKey("id");
    // A missing id text gives id 0, whereas unpack falls back to kNoId.
    changeId(idText != nullptr ? idText->uintValue() : 0);
    const std::vector<KXBaseAttribute*> attributes = m_attributes;
    for (KXBaseAttribute* attribute : attributes) {
        // The cast skips both an absent entry and one that is not a dictionary, leaving that
        // attribute as it was.
        if (auto* values = dynamic_cast<sg::SGDictionary*>(dictionary->objectForKey(attribute->name()))) {
            attribute->initWithDictionary(values);
        }
    }
}

void KXModel::initConnectionWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr) {
        return;
    }
    const std::vector<KXBaseAttribute*> attributes = m_attributes;
    for (KXBaseAttribute* attribute : attributes) {
        if (auto* links = dynamic_cast<sg::SGDictionary*>(dictionary->objectForKey(attribute->name()))) {
            attribute->initConnectionWithDictionary(links);
        }
    }
    auto* ids = dynamic_cast<sg::SGArray*>(dictionary->objectForKey("children"));
    if (ids == nullptr) {
        return;
    }
    KXModelController* store = KXModelController::shared();
    for (unsigned int i = 0; i < ids->count(); ++i) {
        // Only text entries count as ids, matching what connectionDictionary writes; others are
        // passed over, as are ids the store does not know.
        if (auto* text = dynamic_cast<sg::SGString*>(ids->objectAtIndex(i))) {
            if (Pointer child = store->getModel(text->uintValue())) {
                insertChild(child, -1, true);
            }
        }
    }
}
