#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/screens/KXNodeUI.h"

// The start node of the screen graph: its input is disabled and renamed "---", and its output
// "Load" leads to the first screen shown when loading has finished.
class KXNodeUIStart : public KXNodeUI {
    KX_MODEL_FAMILY(KXNodeUIStart, KXNodeUI, "")

public:
    // The name comes from the interface node's rule.
    explicit KXNodeUIStart(const std::string& name);
    KXNodeUIStart(const KXNodeUIStart& source);

    // The node's reading of its connections, unchanged.
    void unpackConnections(const KXMessagePackMap& map) override;
};
