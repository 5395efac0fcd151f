#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "description/attributes/KXAttributeChangeKind.h"
#include "description/attributes/KXAttributeOwner.h"
#include "description/attributes/KXMessagePackInterface.h"
#include "description/attributes/KXTypeIdentity.h"

namespace sg {
class SGDictionary;
}

class KXAttributeString;
class KXBaseAttribute;
class KXMessagePackMap;
class KXModelListener;

// Root of every model of the game description: an id unique in the model store, an ordered list of
// owned attributes found by name (the first is "Name"), shared children with weak links back to the
// parents, the attributes of other models that refer to it, and its listeners.
// Models live in shared pointers only; the factory or clone stores the weak self link right after the
// pointer is made. Main thread only.
class KXModel : public KXMessagePackInterface, public KXAttributeOwner {
public:
    using Pointer = std::shared_ptr<KXModel>;
    using List = std::vector<Pointer>;

    // Takes the next id of the store's counter and creates the "Name" attribute, set silently to the
    // display name. The model is not registered.
    explicit KXModel(const std::string& name);
    // A new id from the counter and a clone of every attribute of the source, in order. Children,
    // parents, references, listeners and the self link start empty.
    KXModel(const KXModel& source);
    KXModel& operator=(const KXModel&) = delete;
    // Leaves the store (a no-op: the self link is dead by now), deletes the attributes in list order,
    // then releases the children.
    virtual ~KXModel();

    KX_DECLARE_STATIC_TYPE(KXModel)

    // Collects "id", "Class Name", "children" when there are children, then each attribute's own
    // keys followed by its name.
    void registerKeys() override;
    // Writes "id", "Class Name" and every non-empty attribute sub-map, in list order.
    void pack(KXMessagePackMap& map) override;
    // Reads "id" (4294967295 when absent), re-keying the model in the store when it changed, then
    // every attribute whose name is a key of the map.
    void unpack(const KXMessagePackMap& map) override;
    // Writes "id", every non-empty attribute connection sub-map and "children" (ids, when any).
    void packConnections(KXMessagePackMap& map) override;
    // Reads the attributes' connection sub-maps, then appends, silently, every registered model
    // listed under "children"; "id" is not read.
    void unpackConnections(const KXMessagePackMap& map) override;

    // The registered class name; "KXModel" at the root.
    virtual const char* className() const;
    virtual KXTypeId typeId() const;

    // Dictionary forms of the two maps (texts for numbers).
    virtual void initWithDictionary(sg::SGDictionary* dictionary);
    virtual void initConnectionWithDictionary(sg::SGDictionary* dictionary);
    // New autoreleased dictionaries.
    virtual sg::SGDictionary* attributesDictionary() const;
    virtual sg::SGDictionary* connectionDictionary() const;

    // Tells the listeners and the store of an attribute change.
    void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind) override;

    // Appends the source's children in order: with deep true each child's deep clone (registered when
    // registerCopies is true and the child is registered), else the same child, now shared.
    virtual void copyChildren(const KXModel& source, bool deep, bool registerCopies, bool silent);
    // A new model of the same concrete class; every registered class implements it.
    virtual Pointer clone(bool deep, bool registerCopy) = 0;
    // True for the class's own identity or one up its identity chain; the root accepts only its own.
    virtual bool isKindOf(KXTypeId type) const;

    // Child hooks: tell the listeners. Classes with typed child lists keep them in step here and then
    // call the root version.
    virtual void childAdded(const Pointer& child);
    virtual void childRemoved(const Pointer& child);
    virtual void allChildrenRemoved();

    // Identity.
    std::uint32_t id() const { return m_id; }
    void setSelf(const Pointer& self);
    // The model's own shared pointer; empty without a live self link.
    Pointer self() const { return m_self.lock(); }
    // Registers this model (appended) when the store holds any model under the source's id.
    void registerIfOriginalRegistered(const KXModel& source);
    std::string name() const;
    // Sets "Name" with notification.
    void setName(const std::string& name);
    // The "Name" attribute; null when a copy found none of that name and class.
    KXAttributeString* nameAttribute() const { return m_nameAttribute; }

    // Attributes (KXAttributeOwner): the list owns them.
    void addAttribute(KXBaseAttribute* attribute, int index) override;
    void removeAttribute(KXBaseAttribute* attribute) override;
    std::uint32_t attributeOwnerId() const override { return m_id; }
    const std::vector<KXBaseAttribute*>& attributeList() const override { return m_attributes; }
    const std::vector<KXBaseAttribute*>& attributes() const { return m_attributes; }
    // Position in the list, or -1.
    int indexOfAttribute(const KXBaseAttribute* attribute) const;
    // The first attribute with exactly that name, or null.
    KXBaseAttribute* attribute(const std::string& name) const;

    // Children and parents.
    void addChild(const Pointer& child, bool silent);
    // Nothing for the general settings, a present child, this model or one of its ancestors (no
    // cycles); an index at or past the count appends.
    void insertChild(const Pointer& child, int index, bool silent);
    void removeChild(const Pointer& child, bool silent);
    // Detaches every child without per-child hooks; one allChildrenRemoved, one notification.
    void removeAllChildren(bool silent);
    const List& children() const { return m_children; }
    // The direct children of exactly class T, in child order.
    template <class T>
    std::vector<std::shared_ptr<T>> children() const
    {
        std::vector<std::shared_ptr<T>> result;
        for (const Pointer& child : m_children) {
            if (child && child->typeId() == T::staticType()) {
                result.push_back(std::static_pointer_cast<T>(child));
            }
        }
        return result;
    }
    // Position of the child, or the child count when absent.
    std::size_t indexOfChild(const Pointer& child) const;
    bool hasChild(const Pointer& child) const;
    // The first live parent, or empty.
    Pointer parent() const;
    std::vector<Pointer> parents() const;
    bool hasParent(const Pointer& model) const;

    // Attributes of other models that refer to this one (each at most once, in the order they were
    // added; not owned). Adding and removing cost the same however many there are.
    void addReference(KXBaseAttribute* attribute);
    void removeReference(KXBaseAttribute* attribute);
    const std::vector<KXBaseAttribute*>& references() const;

    // Listeners (not owned; each at most once).
    void addListener(KXModelListener* listener);
    void removeListener(KXModelListener* listener);
    // Each listener's modelChanged, then the store's notifyModelChanged.
    void notifyListeners();

private:
    // Link back from a child to this parent; each re-enters the parent's insertChild/removeChild.
    void addParent(KXModel* parent, bool silent);
    void removeParent(KXModel* parent, bool silent);
    void purgeParents();
    // Whether the model is this one or one of its ancestors.
    bool isDescendantOf(const KXModel& model) const;
    // Stores an id read from a map and tells the store.
    void changeId(std::uint32_t id);
    // Closes the holes that removed references left, keeping the order.
    void compactReferences() const;

    std::weak_ptr<KXModel> m_self;
    KXAttributeString* m_nameAttribute = nullptr;
    std::uint32_t m_id = 0;
    std::vector<KXBaseAttribute*> m_attributes;
    std::vector<std::weak_ptr<KXModel>> m_parents;
    // The references in order; a removed one leaves a null hole until the next compaction. The index
    // gives each present one's place, so that no add or removal scans the list.
    mutable std::vector<KXBaseAttribute*> m_references;
    mutable std::unordered_map<KXBaseAttribute*, std::size_t> m_referenceIndex;
    mutable std::size_t m_referenceHoles = 0;
    List m_children;
    // The children as a set, so that a model with many children tells a present one at once.
    std::unordered_set<const KXModel*> m_childSet;
    std::vector<KXModelListener*> m_listeners;
};
