/*
 * Builds the start node by closing its inherited input and adding an output.
 */
#include "description/models/screens/KXNodeUIStart.h"

#include "description/attributes/KXAttribute.h"

KXNodeUIStart::KXNodeUIStart(const std::string& name)
    : KXNodeUI(name)
{
    if (m_load != nullptr) {
        m_load->setConnectionKind(KXAttributeConnectionNone, true);
        // The rename frees the name "Load" for the output port added below.
        m_load->setName("---", true);
    }
    addOutputPort("Load");
}

KXNodeUIStart::KXNodeUIStart(const KXNodeUIStart& source)
    : KXNodeUI(source)
{
}

void KXNodeUIStart::unpackConnections(const KXMessagePackMap& map)
{
    KXNodeUI::unpackConnections(map);
}
