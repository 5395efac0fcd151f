#pragma once

class KXMessagePackMap;

// Interface of every serialisable class of the game description (models, attributes, curves).
// Each object writes itself into and reads itself from one map whose keys are key ids.
class KXMessagePackInterface {
public:
    // Adds every key name the object writes to the collected key names.
    virtual void registerKeys() = 0;
    // Writes the object's values into a map that has a zone.
    virtual void pack(KXMessagePackMap& map) = 0;
    // Reads the object's values; a key that is absent leaves its field unchanged.
    virtual void unpack(const KXMessagePackMap& map) = 0;
    // Writes the object's links to other models.
    virtual void packConnections(KXMessagePackMap& map) = 0;
    // Reads the links back; called only once every model of the load exists.
    virtual void unpackConnections(const KXMessagePackMap& map) = 0;

protected:
    KXMessagePackInterface() = default;
    KXMessagePackInterface(const KXMessagePackInterface&) = default;
    KXMessagePackInterface& operator=(const KXMessagePackInterface&) = default;
    ~KXMessagePackInterface() = default;
};
