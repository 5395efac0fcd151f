/*
 * Implements the nodes of a screen graph: a node holds a screen as a child and points to other
 * nodes through named output ports. The table supplies a position and the "Load" input, while
 * output ports are added by name at run time. Saving therefore records the attribute count, and
 * both loading paths use it to notice ports that must be created before the base class reads the
 * connections. Navigation follows the first link of a port to the model that owns the other end.
 * Static lookups search the store for the node whose screen has a given key.
 */
#include "description/models/screens/KXBaseNode.h"

#include <cstdint>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "description/models/screens/KXNodeUIStart.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictElement.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

namespace {

using Node = KXBaseNode;

// Whether the node's screen exists and has that key.
bool showsKey(const KXBaseNode& node, const std::string& key)
{
    // Holding the shared pointer in a local keeps the screen alive while its key is compared. A
    // node without a screen matches no key, not even an empty one.
    const std::shared_ptr<KXModelScreen> screen = node.screen();
    return screen && screen->key() == key;
}

// The model when its class is exactly T, else empty.
template <class T>
std::shared_ptr<T> exactly(const KXModel::Pointer& model)
{
    // The null test comes first, so an empty target passes through as empty. The exact class
    // comparison makes the static cast valid and turns away derived classes.
    return model && model->typeId() == T::staticType() ? std::static_pointer_cast<T>(model) : std::shared_ptr<T>();
}

} // namespace

const KXAttributeTable<KXBaseNode>& KXBaseNode::attributeTable()
{
    static const KXAttributeTable<KXBaseNode> table = {
        kxAttribute(&Node::m_position, "Position"),
        kxAttribute(&Node::m_load, "Load").connection(KXAttributeConnectionInput),
    };
    return table;
}

KXBaseNode::KXBaseNode(const std::string& name)
    : KXModel(name)
{
    attributeTable().create(*this);
}

KXBaseNode::KXBaseNode(const KXBaseNode& source)
    : KXModel(source)
{
    // The members start as null in the copy and have to be pointed at its own attributes.
    attributeTable().rebind(*this);
}

void KXBaseNode::registerKeys()
{
    KXModel::registerKeys();
    // Collects the key that packConnections() writes and unpackConnections() reads.
    KXMessagePackKeys::collectKey("attributesCount");
}

void KXBaseNode::packConnections(KXMessagePackMap& map)
{
    KXModel::packConnections(map);
    // Counts all attributes, run-time output ports included, so a freshly built node with fewer
    // attributes can tell on loading that some were added.
    map.put("attributesCount", static_cast<std::uint32_t>(attributes().size()));
}

// The new port is built with this node as its owner and no link yet. The output kind is what
// target() requires and what makes isBuiltInAttribute() answer false.
KXAttribute* KXBaseNode::addOutputPort(const std::string& name)
{
    auto* port = new KXAttribute(name, this, 0);
    port->setConnectionKind(KXAttributeConnectionOutput, true);
    return port;
}

void KXBaseNode::unpackConnections(const KXMessagePackMap& map)
{
    std::uint32_t storedCount = 0;
    map.get("attributesCount", storedCount);
    // A node with 3 attributes reading a stored count of 5 scans the map for ports. The count only
    // triggers the scan; the entries decide which ports are made, so an added port that was saved
    // without a link is not created again.
    if (storedCount != attributes().size()) {
        for (const auto& entry : map.entries()) {
            const std::string& name = KXMessagePackKeys::keyName(entry.first);
            // Existing attributes are left to the base class, and the three fixed names are data
            // of the model itself, not ports.
            if (attribute(name) != nullptr || name == "id" || name == "attributesCount" || name == "children") {
                continue;
            }
            const KXMessagePackMap links = KXMessagePackMap::fromObject(entry.second);
            std::uint32_t modelId = 0;
            // A port is created only for an entry that reads as a map and names a nonzero model
            // id.
            if (links.empty() || !links.get("connectedModelId", modelId) || modelId == 0) {
                continue;
            }
            addOutputPort(name)->unpackConnections(links);
        }
    }
    // Runs last, so the ports created above already exist when the base class goes through the
    // map.
    KXModel::unpackConnections(map);
}

void KXBaseNode::initConnectionWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr) {
        return;
    }
    const sg::SGString* countText = dictionary->valueForKey("attributesCount");
    // A dictionary without the count gives 0, which differs from the size of any node that has
    // attributes, so the scan runs for it too.
    const std::uint32_t storedCount = countText != nullptr ? countText->uintValue() : 0;
    if (storedCount != attributes().size()) {
        for (sg::SGDictElement* element = dictionary->firstElement(); element != nullptr;
             element = element->nextElement()) {
            const std::string& name = element->getStrKey();
            if (name.empty() || attribute(name) != nullptr) {
                continue;
            }
            // Plain values such as the count itself are not dictionaries and drop out here, so
            // this path needs no list of reserved names.
            auto* links = dynamic_cast<sg::SGDictionary*>(element->getObject());
            if (links == nullptr) {
                continue;
            }
            const sg::SGString* idText = links->valueForKey("connectedModelId");
            // The id is text in this format, and a port needs it to be present and not empty.
            if (idText == nullptr || idText->length() == 0) {
                continue;
            }
            addOutputPort(name)->initConnectionWithDictionary(links);
        }
    }
    KXModel::initConnectionWithDictionary(dictionary);
}

sg::SGDictionary* KXBaseNode::connectionDictionary() const
{
    sg::SGDictionary* dictionary = KXModel::connectionDictionary();
    // Written as decimal text, which initConnectionWithDictionary() turns back into a number. The
    // cast matches the argument to the %u format.
    dictionary->setObject(sg::SGString::createWithFormat("%u", static_cast<unsigned>(attributes().size())),
                          "attributesCount");
    return dictionary;
}

bool KXBaseNode::isBuiltInAttribute(const KXBaseAttribute* attribute) const
{
    // Output ports are told apart by their connection kind alone, and null answers false.
    return attribute != nullptr && attribute->connectionKind() != KXAttributeConnectionOutput;
}

std::shared_ptr<KXModelScreen> KXBaseNode::screen() const
{
    for (const Pointer& child : children()) {
        // Accepts derived classes as well, so a world held by the node is found as its screen. The
        // first match in child order is returned.
        if (child->isKindOf(KXModelScreen::staticType())) {
            return std::static_pointer_cast<KXModelScreen>(child);
        }
    }
    return std::shared_ptr<KXModelScreen>();
}

KXModel::Pointer KXBaseNode::target(const std::string& portName) const
{
    const KXBaseAttribute* output = attribute(portName);
    // A missing name, an input such as "Load" and an unlinked port all give an empty result. The
    // check for links also protects the front() call below.
    if (output == nullptr || output->connectionKind() != KXAttributeConnectionOutput || output->links().empty()) {
        return Pointer();
    }
    // Follows the first link only, even if the port has more. The owner is an attribute owner that
    // need not be a model, hence the checked cast; self() then provides the shared pointer.
    KXAttributeOwner* owner = output->links().front()->owner();
    auto* model = dynamic_cast<KXModel*>(owner);
    return model != nullptr ? model->self() : Pointer();
}

std::shared_ptr<KXNodeScene> KXBaseNode::worldTarget(const std::string& portName) const
{
    return exactly<KXNodeScene>(target(portName));
}

std::shared_ptr<KXNodeUI> KXBaseNode::interfaceTarget(const std::string& portName) const
{
    // The class must match exactly, so a port that leads to a start node gives an empty result
    // here, although interfaceNodeWithKey() does return start nodes.
    return exactly<KXNodeUI>(target(portName));
}

std::shared_ptr<KXNodeScene> KXBaseNode::worldNodeWithKey(const std::string& key)
{
    // Returns the first match in store order. A miss gives an empty pointer and creates nothing,
    // unlike the world lookup sceneWithKey().
    for (const std::shared_ptr<KXNodeScene>& node : KXModelController::shared()->getModels<KXNodeScene>()) {
        if (showsKey(*node, key)) {
            return node;
        }
    }
    return std::shared_ptr<KXNodeScene>();
}

std::shared_ptr<KXNodeUI> KXBaseNode::interfaceNodeWithKey(const std::string& key)
{
    // The store keeps one list per exact class, interface nodes before start nodes.
    KXModelController* store = KXModelController::shared();
    // When an interface node and a start node show the same key, the interface node wins because
    // its list is searched first.
    for (const std::shared_ptr<KXNodeUI>& node : store->getModels<KXNodeUI>()) {
        if (showsKey(*node, key)) {
            return node;
        }
    }
    for (const std::shared_ptr<KXNodeUIStart>& node : store->getModels<KXNodeUIStart>()) {
        if (showsKey(*node, key)) {
            return node;
        }
    }
    return std::shared_ptr<KXNodeUI>();
}
