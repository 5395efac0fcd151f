#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/store/KXModel.h"

class KXAttribute;
class KXAttributePoint;
class KXMessagePackMap;
class KXModelScreen;
class KXNodeScene;
class KXNodeUI;

// Attributes of a screen-graph node: its place in the editor's graph view and its input port "Load".
// Output ports lead to other nodes by event name; those no class declares are re-created from the
// stored connections on load ("attributesCount" tells whether any are missing). The node's screen is
// its first child that is a KXModelScreen or a subclass. Answers the family operations as KXModel.
class KXBaseNode : public KXModel {
public:
    explicit KXBaseNode(const std::string& name);
    KXBaseNode(const KXBaseNode& source);

    // KXModel's keys and "attributesCount".
    void registerKeys() override;
    // KXModel's connections, then "attributesCount" = the number of attributes, "Name" included.
    void packConnections(KXMessagePackMap& map) override;
    // When the stored "attributesCount" differs from the node's, each stored entry that names no
    // attribute and links to a model id other than 0 becomes a new output port; then KXModel's
    // reading. Wrong msgpack types throw msgpack::type_error, unknown key ids std::out_of_range.
    void unpackConnections(const KXMessagePackMap& map) override;
    // The same in the dictionary form ("attributesCount" as "%u" text).
    void initConnectionWithDictionary(sg::SGDictionary* dictionary) override;
    sg::SGDictionary* connectionDictionary() const override;

    // True for every attribute that is not an output port: the ports a class declares.
    virtual bool isBuiltInAttribute(const KXBaseAttribute* attribute) const;

    // The first child that is a KXModelScreen (or subclass); empty without one.
    std::shared_ptr<KXModelScreen> screen() const;
    // The port of that name, or null.
    KXBaseAttribute* port(const std::string& name) const { return attribute(name); }
    // The model that the output port of that name leads to (the owner of its first partner); empty
    // when there is no such port or it has no partner.
    Pointer target(const std::string& portName) const;
    // The target of the port when it is exactly a world node, else empty.
    std::shared_ptr<KXNodeScene> worldTarget(const std::string& portName) const;
    // The target of the port when it is exactly an interface node, else empty.
    std::shared_ptr<KXNodeUI> interfaceTarget(const std::string& portName) const;

    // The first world node (exactly KXNodeScene, store order) whose screen's "Key" is the text.
    static std::shared_ptr<KXNodeScene> worldNodeWithKey(const std::string& key);
    // The first interface node (KXNodeUI or a subclass, start nodes included; store order) whose
    // screen's "Key" is the text.
    static std::shared_ptr<KXNodeUI> interfaceNodeWithKey(const std::string& key);

protected:
    static const KXAttributeTable<KXBaseNode>& attributeTable();
    // Appends an output port of that name owned by the node.
    KXAttribute* addOutputPort(const std::string& name);

    KXAttributePoint* m_position = nullptr;
    KXAttribute* m_load = nullptr;
};
